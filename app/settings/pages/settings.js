// The settings pages: each control stands for one setting of the page document; Save sends the
// changed values, Default the factory values, and the dependency rules of the device enable,
// disable, hide or constrain the controls as the values change.
"use strict";

// The logic class of the screen (the solution pages name theirs) and the element the values go in.
const MANAGER = () => (document.body && document.body.dataset.manager) || "DeviceSettingsMgr";
const WRAPPER = () => (document.body && document.body.dataset.wrapper) || "PrinterSettingsInfo";

// Escapes a text for an attribute value.
function escapeXml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// Sends a page event through the settings manager and resolves to its answer.
function pageEvent(page, event, data) {
  return window.external.onEvent(MANAGER(), page + "." + event, data || "");
}

// Shows a page document of the UIScripts folder in this view.
async function showPage(path) {
  const name = String(path).split(/[\\/]/).pop();
  if (!name) return;
  await window.external.allownavigation();
  location.href = name;
}

// The controls of the page's settings.
function settingControls() {
  return Array.from(document.querySelectorAll("[data-setting]"));
}

// Whether the user changed a control's value (or a rule changed it after the user's change) to
// another than the device's: a value the page only shows, one the device's document does not offer
// among the choices included, is never sent.
function changedByUser(c) {
  return c.dataset.edited === "1" && c.value !== c.dataset.current;
}

// Marks the controls the user changes.
function watchEdits() {
  for (const c of settingControls()) {
    const mark = () => { c.dataset.edited = "1"; };
    c.addEventListener("input", mark);
    c.addEventListener("change", mark);
  }
}

// The values document of the controls: changed ones, or every factory value. A setting of a
// subgroup (the network page's) goes inside its subgroup's element, as the device's document has it.
function valuesDocument(factory) {
  const group = document.body.dataset.group;
  let inner = "";
  let open = null;
  for (const c of settingControls()) {
    const value = factory ? c.dataset.factory : c.value;
    if (value === undefined || (!factory && !changedByUser(c))) continue;
    // A setting the device's rules disable is not the user's to send.
    if (c.disabled && !c.dataset.readonly) continue;
    const fieldset = c.closest("fieldset[data-subgroup]");
    const subgroup = fieldset ? fieldset.dataset.subgroup : null;
    if (subgroup !== open) {
      if (open) inner += "</" + open + ">";
      if (subgroup) inner += "<" + subgroup + ">";
      open = subgroup;
    }
    inner += "<" + c.dataset.setting + ' CURRENT="' + escapeXml(value) + '"/>';
  }
  if (open) inner += "</" + open + ">";
  if (!inner) return "";
  if (group) inner = "<" + group + ">" + inner + "</" + group + ">";
  return "<" + WRAPPER() + ">" + inner + "</" + WRAPPER() + ">";
}

// The first changed setting whose value lies outside the range the device's document gives, with
// what it takes; null when every one is inside.
function outOfRange() {
  for (const c of settingControls()) {
    if (c.disabled || !changedByUser(c)) continue;
    const { min, max } = c.dataset;
    if (min === undefined && max === undefined) continue;
    const whole = /^-?[0-9]{1,15}$/.test(c.value.trim());
    const n = whole ? Number(c.value.trim()) : NaN;
    if (whole && (min === undefined || n >= Number(min)) && (max === undefined || n <= Number(max))) continue;
    const label = document.querySelector('label[for="' + c.id + '"]');
    const name = label ? label.textContent.trim() : c.dataset.setting;
    const range = min !== undefined && max !== undefined ? "from " + min + " to " + max
      : min !== undefined ? "of at least " + min : "of at most " + max;
    return { control: c, text: name + ": enter a whole number " + range };
  }
  return null;
}

// Saves the changed values ("PAGE_SAVE") or the factory ones ("PAGE_DEFAULT"); a value outside its
// range is refused on the page and nothing is sent.
async function savePage(event) {
  const page = document.body.dataset.page;
  const status = document.getElementById("status");
  for (const c of settingControls()) c.classList.remove("invalid");
  const bad = event === "PAGE_SAVE" ? outOfRange() : null;
  if (bad) {
    bad.control.classList.add("invalid");
    bad.control.focus();
    if (status) status.textContent = bad.text;
    return "FALSE";
  }
  const values = valuesDocument(event === "PAGE_DEFAULT");
  // Nothing the user changed, here or in a popup whose values the program keeps for this save: Save
  // sends nothing.
  if (event === "PAGE_SAVE" && !values && document.body.dataset.pending !== "1") {
    if (status) status.textContent = "No setting was changed.";
    return "FALSE";
  }
  // No setting of the page has a factory value: Default has nothing to send.
  if (event === "PAGE_DEFAULT" && !values) {
    if (status) status.textContent = "This page has no default values: nothing was sent to the device.";
    return "FALSE";
  }
  const answer = await pageEvent(page, event, values);
  if (status) status.textContent = outcomeText(event, answer);
  return answer;
}

// A save's or a Default's outcome in words, from the program's answer: "TRUE" or "FALSE", then how
// the log-in went.
function outcomeText(event, answer) {
  const text = String(answer);
  const what = event === "PAGE_DEFAULT" ? "The default values" : "The changed settings";
  if (/^TRUE/i.test(text)) return what + (event === "PAGE_DEFAULT" ? " were applied to the device." : " were saved to the device.");
  if (/Login_Canceled/i.test(text)) return what + " were not sent: the log-in was cancelled.";
  return what + " were not taken by the device.";
}

// The tab strip of the device's settings groups from the header document: null when it has none.
async function headerTabs() {
  try {
    const response = await fetch("Header.xml");
    if (!response.ok) return null;
    const header = new DOMParser().parseFromString(await response.text(), "text/html").getElementById("tabs");
    return header && header.children.length ? header : null;
  } catch (e) {
    return null;
  }
}

// The tab strip of the device's settings groups from the header document; the page's own strip
// stays when there is none.
async function loadHeaderTabs() {
  const tabs = document.getElementById("tabs");
  if (!tabs) return;
  const header = await headerTabs();
  if (header) tabs.replaceChildren(...Array.from(header.children));
}

// Wires the page's dependency rules, buttons and tabs.
async function settingsLoaded(prefix) {
  prefix = prefix || "";
  const page = document.body.dataset.page;
  watchEdits();
  await Dependencies.wire((event, data) => pageEvent(page, prefix + event, data));
  await loadHeaderTabs();
  for (const b of document.querySelectorAll("[data-event]"))
    b.addEventListener("click", () => runButton(b));
  for (const b of document.querySelectorAll('[data-action="custom-save"]'))
    b.addEventListener("click", () => saveCustom());
  for (const b of document.querySelectorAll('[data-action="custom-reset"]'))
    b.addEventListener("click", () => resetCustom());
  // Escape is the click of the page's cancel button.
  const escape = document.querySelector("[data-escape]");
  if (escape)
    document.addEventListener("keydown", (e) => {
      if (e.key === "Escape") escape.click();
    });
  for (const t of document.querySelectorAll("[data-tab]")) {
    t.classList.toggle("selected", t.dataset.tab === page);
    t.addEventListener("click", () => openTab(t.dataset.tab));
  }
  document.body.dataset.ready = "1";
}

// A button's event: saves, defaults, or a plain page event with the button's data.
async function runButton(button) {
  const page = document.body.dataset.page;
  const event = button.dataset.event;
  if (event === "PAGE_SAVE" || event === "PAGE_DEFAULT") return savePage(event);
  const answer = await pageEvent(page, event, button.dataset.data || "");
  // A popup that kept its values for the page's next save (its OK) leaves the page with edits.
  if (button.dataset.keeps && String(answer) === button.dataset.keeps) document.body.dataset.pending = "1";
  const status = document.getElementById("status");
  if (status) status.textContent = answer;
  return answer;
}

// Whether a setting the user may change holds another value than the device's.
function hasUnsavedEdits() {
  return document.body.dataset.pending === "1" ||
    settingControls().some((c) => !c.disabled && c.dataset.current !== undefined && changedByUser(c));
}

// The question before unsaved edits are left: true to leave them.
async function leaveEdits(dirty) {
  if (!dirty) return true;
  const answer = await window.external.QVRMessageBoxLocalised(
    "You will loose any modification. Do you want to continue ?", 0x24);
  return String(answer) === "6";
}

// Loads another page of the screen from the device's document; over unsaved edits the user is
// asked first.
async function openTab(page) {
  const dirty = typeof window.IsDirtyUI === "function" && String(await window.IsDirtyUI()) === "1";
  if (!(await leaveEdits(dirty))) return;
  const path = await window.external.onEvent(MANAGER(), page + ".PAGE_RELOAD", "");
  if (path) await showPage(path);
}

// The custom popup's values the user changed, by group, kept by the eco page for its next save;
// nothing when none changed.
function saveCustom() {
  let inner = "";
  for (const g of document.querySelectorAll("fieldset[data-group]")) {
    let settings = "";
    for (const c of g.querySelectorAll("[data-setting]"))
      if (changedByUser(c)) settings += "<" + c.dataset.setting + ' CURRENT="' + escapeXml(c.value) + '"/>';
    if (settings) inner += "<" + g.dataset.group + ">" + settings + "</" + g.dataset.group + ">";
  }
  // OK with nothing changed keeps nothing, as Cancel.
  if (!inner) return pageEvent("EcoSettings", "CUSTOM.ONCANCEL", "");
  return pageEvent("EcoSettings", "CUSTOM.ONSAVE",
    "<PrinterSettingsInfo><EcoSimulator>" + inner + "</EcoSimulator></PrinterSettingsInfo>");
}

// The custom popup shown again with the device's values; nothing chosen before stays pending.
async function resetCustom() {
  await pageEvent("EcoSettings", "SET_LOAD_FLAG", "");
  await window.external.allownavigation();
  location.reload();
}

// Reads the device's document behind the program's loading dialog and answers the page to show.
// The load closes the dialog; when the user stopped it first, the load is told to end, the screen
// offers to read again and the answer is empty.
async function loadBehindDialog(events, again) {
  const loading = document.getElementById("loading");
  const stopped = document.getElementById("stopped");
  loading.hidden = false;
  stopped.hidden = true;
  await window.external.onEvent(MANAGER(), events.start, "");
  const path = await window.external.onEvent(MANAGER(), events.status, "");
  if (path) return path;
  await window.external.onEvent(MANAGER(), events.stop, "");
  loading.hidden = true;
  stopped.hidden = false;
  document.getElementById("readagain").onclick = again;
  document.body.dataset.stopped = String(Number(document.body.dataset.stopped || 0) + 1);
  return "";
}

// The device settings screen: the first of the device's groups, the copy page when it lists none.
async function openDeviceSettings() {
  const path = await loadBehindDialog({ start: "ON_DEV_SETTING_INITIALIZE", status: "ON_DEV_SETTING_STATUS",
    stop: "ON_DEV_SETTING_STOP" }, openDeviceSettings);
  if (!path) return;
  if (/noinfo\.htm$/i.test(path)) return showPage(path);
  const header = await headerTabs();
  return showPage((header ? header.children[0].dataset.tab : "CopySettings") + ".xml");
}

// The solution-settings screen: its first page, or the no-information screen.
async function openSolutionSettings() {
  const path = await loadBehindDialog({ start: "ON_SOLN_SETTING_INITIALIZE", status: "ON_SOLN_SETTING_STATUS",
    stop: "ON_SOLN_SETTING_STOP" }, openSolutionSettings);
  if (path) return showPage(path);
}

// The screens read the device's documents and show a page; a settings page wires itself.
window.addEventListener("load", async () => {
  const body = document.body;
  if (body.dataset.screen === "SolutionSettings") return openSolutionSettings();
  if (body.dataset.screen === "DeviceSettings") return openDeviceSettings();
  if (body.dataset.page) {
    // The header asks the main screen whether it holds unsaved edits: "1" or "0". A popup's
    // values are the popup's own.
    if (!body.dataset.prefix) window.IsDirtyUI = () => (hasUnsavedEdits() ? "1" : "0");
    return settingsLoaded(body.dataset.prefix);
  }
});
