// The summary popup: its reload page waits until the summary document is written, then shows it;
// on both, Close and the Escape key end the popup.
"use strict";

// Asks for the document's path until it is there.
async function summaryReload() {
  for (let i = 0; i < 240; ++i) {
    const path = String(await window.external.OnEvent("SummaryInfo.reload", "GET_SUMMARY_STATUS", ""));
    if (path) {
      location.href = path;
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

// Ends the popup.
function closeSummary() {
  return window.external.EndDialog("SummaryInfo", "", 2);
}

document.addEventListener("keydown", (event) => {
  if (event.key === "Escape") closeSummary();
});
document.addEventListener("DOMContentLoaded", () => {
  document.getElementById("close").addEventListener("click", closeSummary);
  if (document.body.id === "summaryreload") summaryReload();
});
