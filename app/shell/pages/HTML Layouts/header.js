// The header page: tab and link clicks go to the program's tab object; the program selects a
// tab through selectTab. Link labels are translated once the page has loaded.
"use strict";

// Marks the tab as selected; with flag "1" its screen is shown as a click would.
function selectTab(tab, flag) {
  const id = String(tab);
  let found = false;
  for (const el of document.querySelectorAll("#tabs .tab")) {
    const on = el.dataset.tab === id;
    el.classList.toggle("selected", on);
    el.setAttribute("aria-selected", on ? "true" : "false");
    found = found || on;
  }
  if (found && String(flag) === "1")
    window.external.OnTabClick(id);
  return found ? "1" : "0";
}

// A tab the user chose: over unsaved edits of the screen the user is asked first.
async function chooseTab(tab) {
  try {
    if (await window.external.IsDirtyScreen() === "1" && await window.external.AskLeaveScreen() !== "1")
      return;
  } catch (e) {
    // No answer: the tab changes as before.
  }
  selectTab(tab, "1");
}

// Wires the tabs and links, translates the link labels, then reports the load.
async function headerLoaded() {
  for (const el of document.querySelectorAll("#tabs .tab")) {
    el.addEventListener("click", () => chooseTab(el.dataset.tab));
    el.addEventListener("keydown", (e) => {
      if (e.key === "Enter" || e.key === " ")
        chooseTab(el.dataset.tab);
    });
  }
  for (const a of document.querySelectorAll("#links a[data-link]")) {
    const link = a.dataset.link;
    a.addEventListener("click", (e) => {
      e.preventDefault();
      window.external.OnLinkClick(link);
    });
    try {
      const text = await window.external.GetLocalizedString(a.textContent);
      if (text)
        a.textContent = text;
    } catch (e) {
      // The English label stays.
    }
  }
  window.external.OnBodyLoad();
}

document.addEventListener("DOMContentLoaded", headerLoaded);
