// The summary's reload page: waits until the summary document is written, then shows it.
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

document.addEventListener("DOMContentLoaded", summaryReload);
