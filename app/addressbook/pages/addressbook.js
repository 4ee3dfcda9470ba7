// The address-book screen and its popups: each button sends its page event; the list page shows
// the page document the event rewrote, the popups end with the answer of their save.
"use strict";

const BOOK_MANAGER = "DeviceSettingsMgr";

// Escapes a text for an attribute value.
function escapeXml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// Sends an address-book event through the settings manager and resolves to its answer.
function bookEvent(event, data) {
  return window.external.onEvent(BOOK_MANAGER, "AddressBook." + event, data || "");
}

// Shows the list page again from the page document the last event wrote.
async function showList() {
  try {
    await window.external.allownavigation();
  } catch (e) {
    console.log("allownavigation: " + e);
  }
  location.href = "AddressBook.xml";
}

// The indexes of the checked rows as a bracketed list.
function pickedItems() {
  return Array.from(document.querySelectorAll(".pick:checked")).map((c) => "[" + c.value + "]").join("");
}

// The section element name of the list shown, as the delete event names it.
function deleteType() {
  const view = document.body.dataset.view;
  return view;
}

// Runs a list button and shows the list as the event left it.
async function listButton(b) {
  const status = document.getElementById("status");
  let answer;
  if (b.dataset.action === "delete")
    answer = await bookEvent("ON_DELETE_ENTRIES", '<entries type="' + escapeXml(deleteType()) + '" items="' +
      pickedItems() + '"/>');
  else
    answer = await bookEvent(b.dataset.event, b.dataset.data || "");
  status.textContent = String(answer);
  // An import the device did not take still shows the imported book, which Save sends.
  if (b.dataset.event !== "ON_IMPORT_EXPORT" || answer === "true" || answer === "unsaved") await showList();
}

// Wires the list page.
async function listLoaded() {
  const view = document.getElementById("view");
  const shown = document.body.dataset.view;
  const map = { faxgroups: document.body.dataset.kind === "legacy" ? "faxgroups" : "userfaxgroups",
    emailgroups: document.body.dataset.kind === "legacy" ? "emailgroups" : "useremailgroups", groups: "usergroups" };
  view.value = map[shown] || shown;
  view.addEventListener("change", async () => { await bookEvent("SELECT_OPTION", view.value); await showList(); });
  document.getElementById("find").addEventListener("click", async () => {
    const by = document.getElementById("searchby");
    await bookEvent("SEARCH_NAME", "<filter>" + (by ? by.value : "name") + "</filter><data>" +
      escapeXml(document.getElementById("search").value) + "</data>");
    await showList();
  });
  for (const b of document.querySelectorAll(".buttons button"))
    b.addEventListener("click", () => listButton(b));
  for (const b of document.querySelectorAll("tr.entry .edit"))
    b.addEventListener("click", () => editRow(b.closest("tr"), b));
  for (const b of document.querySelectorAll("tr.entry .members"))
    b.addEventListener("click", async () => {
      await bookEvent("ON_MODIFY_GRP", b.closest("tr").dataset.index);
      await showList();
    });
  const sort = document.getElementById("sort");
  if (sort) {
    sort.value = sort.dataset.current || "Index";
    sort.addEventListener("change", async () => { await bookEvent("SORT_OPTION", sort.value); await showList(); });
  }
  await settingsTabs();
  document.body.dataset.ready = "1";
}

// The event and element that change an entry or group of the list shown in place.
function updateOf(view, group) {
  if (!group) return { event: "UPDATE_IND", element: "ind" };
  if (/email/.test(view)) return { event: "UPDATE_EMAIL_GRP", element: "emailgrp" };
  if (view === "usergroups") return { event: "UPDATE_GRP", element: "grp" };
  return { event: "UPDATE_FAX_GRP", element: "faxgrp" };
}

// Edit turns the row's texts into fields; Apply sends them and shows what the book took. A group's
// name is edited here, its members in the group popup.
async function editRow(row, button) {
  const group = row.dataset.group === "true";
  const cells = group ? ["name"] : ["name", "number", "email"];
  if (!row.classList.contains("editing")) {
    for (const c of cells) {
      const cell = row.querySelector("." + c);
      const input = document.createElement("input");
      input.className = "field-" + c;
      input.value = cell.textContent;
      cell.replaceChildren(input);
    }
    row.classList.add("editing");
    button.textContent = "Apply";
    return;
  }
  const view = document.getElementById("view").value;
  const { event, element } = updateOf(view, group);
  const value = (c) => { const i = row.querySelector(".field-" + c); return i ? i.value : ""; };
  const data = group
    ? "<" + element + ' index="' + escapeXml(row.dataset.index) + '" name="' + escapeXml(value("name")) +
      '" entries=""/>'
    : '<ind type="' + escapeXml(view) + '" index="' + escapeXml(row.dataset.index) + '" name="' +
      escapeXml(value("name")) + '" number="' + escapeXml(value("number")) + '" email="' + escapeXml(value("email")) +
      '"/>';
  const answer = String(await bookEvent(event, data));
  document.getElementById("status").textContent = answer;
  if (answer !== "true") return;
  for (const c of cells) row.querySelector("." + c).textContent = value(c);
  row.classList.remove("editing");
  button.textContent = "Edit";
}

// Inside the device settings screen the book shows the screen's tabs (settings.js), which lead to
// the other settings pages.
async function settingsTabs() {
  if (typeof loadHeaderTabs !== "function") return;
  await loadHeaderTabs();
  for (const t of document.querySelectorAll("#tabs [data-tab]")) {
    t.classList.toggle("selected", t.dataset.tab === "AddressBook");
    t.addEventListener("click", () => openTab(t.dataset.tab));
  }
}

// Ends the popup with the text it hands back.
function endPopup(text, code) {
  return window.external.EndDialog(document.body.dataset.popup, text, code);
}

// The popup's save: the entry or group goes to the page, which answers "true" when it stored it.
async function popupSave(action) {
  const type = document.body.dataset.type;
  const value = (id) => { const e = document.getElementById(id); return e ? e.value : ""; };
  // The device counts its fields in bytes (UTF-8), not in characters: what does not fit is said here.
  for (const input of document.querySelectorAll("input[maxlength]")) {
    const bytes = new TextEncoder().encode(input.value).length;
    const most = Number(input.getAttribute("maxlength"));
    if (most > 0 && bytes > most) {
      const label = input.parentElement ? input.parentElement.firstChild.textContent.trim() : input.id;
      document.getElementById("status").textContent = label + ": the device holds " + most + " bytes, this text has " +
        bytes + " (a letter beyond A to Z takes two or more)";
      return;
    }
  }
  let answer;
  if (action === "save-individual") {
    answer = await bookEvent("ADD_POPUP_IND_ENTRY.SAVE", '<ind type="' + escapeXml(type) + '" index="' +
      escapeXml(value("index")) + '" name="' + escapeXml(value("name")) + '" number="' + escapeXml(value("number")) +
      '" email="' + escapeXml(value("email")) + '"/>');
  } else {
    const adding = document.body.dataset.add === "true";
    const items = Array.from(document.querySelectorAll(".member:checked")).map((c) => "[" + c.value + "]").join("");
    const name = value("name");
    answer = await bookEvent("ADD_MOD_POPUP_GRP.SAVE", '<group type="' + escapeXml(type) + '" index="' +
      escapeXml(adding ? value("index") : document.body.dataset.current) + '" name="' + escapeXml(name) +
      '" items="' + items + '" isadd="' + (adding ? "1" : "0") + '" NameChanged="' +
      (name === document.body.dataset.name ? "false" : "true") + '"/>');
  }
  // A refusal was told in its message; the status line says it in words, never a bare "false".
  document.getElementById("status").textContent = answer === "true" ? "Saved" : "Not saved: see the message";
  if (answer === "true") await endPopup("true", 1);
}

// Wires a popup.
function popupLoaded() {
  document.getElementById("ok").addEventListener("click", () => popupSave(document.getElementById("ok").dataset.action));
  document.getElementById("cancel").addEventListener("click", () => endPopup("false", 2));
  document.body.dataset.ready = "1";
}

window.addEventListener("load", () => {
  if (document.body.dataset.screen === "AddressBook") {
    // The header and the tabs ask the book whether it holds unsaved changes: "1" or "0".
    window.IsDirtyUI = async () => ((await bookEvent("IS_DIRTY_SCREEN")) === "1" ? "1" : "0");
    return listLoaded();
  }
  if (document.body.dataset.popup) return popupLoaded();
});
