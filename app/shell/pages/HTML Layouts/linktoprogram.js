// The link-to-program page: its button asks the program to run the screen's actions.
"use strict";

// Sends the button's click.
function linkButtonClick() {
  return window.external.OnEvent("linktoprogram.linkbtn", "onclick", "");
}

document.addEventListener("DOMContentLoaded", () => {
  const button = document.getElementById("linkbtn");
  if (button) button.addEventListener("click", linkButtonClick);
});
