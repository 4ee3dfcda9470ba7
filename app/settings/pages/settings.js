// The settings pages: each control stands for one setting of the page document; Save sends the
// changed values, Default the factory values, and the dependency rules of the device enable,
// disable, hide or constrain the controls as the values change.
"use strict";

const MANAGER = "DeviceSettingsMgr";

// Escapes a text for an attribute value.
function escapeXml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// Sends a page event through the settings manager and resolves to its answer.
function pageEvent(page, event, data) {
  return window.external.onEvent(MANAGER, page + "." + event, data || "");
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

// The values document of the controls: changed ones, or every factory value.
function valuesDocument(factory) {
  const group = document.body.dataset.group;
  let inner = "";
  for (const c of settingControls()) {
    const value = factory ? c.dataset.factory : c.value;
    if (value === undefined || (!factory && value === c.dataset.current)) continue;
    inner += "<" + c.dataset.setting + ' CURRENT="' + escapeXml(value) + '"/>';
  }
  if (!inner) return "";
  if (group) inner = "<" + group + ">" + inner + "</" + group + ">";
  return "<PrinterSettingsInfo>" + inner + "</PrinterSettingsInfo>";
}

// Saves the changed values ("PAGE_SAVE") or the factory ones ("PAGE_DEFAULT").
async function savePage(event) {
  const page = document.body.dataset.page;
  const status = document.getElementById("status");
  const answer = await pageEvent(page, event, valuesDocument(event === "PAGE_DEFAULT"));
  if (status) status.textContent = answer;
  return answer;
}

// Applies one dependency answer to a control.
function applyDependency(control, answer) {
  const doc = new DOMParser().parseFromString(answer, "text/xml");
  const type = doc.querySelector("type");
  const row = control.closest(".setting") || control;
  switch (type ? type.textContent : "") {
    case "Disable": control.disabled = true; break;
    case "Enable": control.disabled = control.dataset.readonly === "TRUE"; break;
    case "Hide": row.hidden = true; break;
    case "Show": row.hidden = false; break;
    case "Constraint": {
      const value = doc.querySelector("value");
      if (value) control.value = value.textContent;
      break;
    }
    default: break;
  }
}

// Asks the rules of every entity that depends on the changed setting (all of them with none).
async function resolveDependencies(page, dependencies, changed, prefix) {
  for (const d of dependencies) {
    if (changed && d.depends.indexOf(changed) < 0) continue;
    const control = document.querySelector('[data-setting="' + d.entity + '"]');
    if (!control) continue;
    let condition = "";
    for (const name of d.depends) {
      const c = document.querySelector('[data-setting="' + name + '"]');
      if (c) condition += "<" + name + ' CURRENT="' + escapeXml(c.value) + '"/>';
    }
    const request = "<depends><entity>" + escapeXml(d.entity) + "</entity><condition>" + condition + "</condition></depends>";
    applyDependency(control, await pageEvent(page, prefix + "PAGE_RESOLVEDEPENDENCY", request));
  }
}

// Reads the page's dependency list and wires the controls.
async function settingsLoaded(prefix) {
  prefix = prefix || "";
  const page = document.body.dataset.page;
  const text = await pageEvent(page, prefix + "PAGE_GETDEPENDENCY", "");
  const doc = new DOMParser().parseFromString(text || "<dependencies/>", "text/xml");
  const dependencies = Array.from(doc.querySelectorAll("dependency")).map((d) => ({
    entity: (d.querySelector("entity") || {}).textContent,
    depends: Array.from(d.querySelectorAll("depend")).map((n) => n.textContent),
  }));
  for (const c of settingControls())
    c.addEventListener("change", () => resolveDependencies(page, dependencies, c.dataset.setting, prefix));
  await resolveDependencies(page, dependencies, null, prefix);
  for (const b of document.querySelectorAll("[data-event]"))
    b.addEventListener("click", () => runButton(b));
  for (const b of document.querySelectorAll('[data-action="custom-save"]'))
    b.addEventListener("click", () => saveCustom());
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
  const status = document.getElementById("status");
  if (status) status.textContent = answer;
  return answer;
}

// Loads another page of the screen from the device's document.
async function openTab(page) {
  const path = await window.external.onEvent(MANAGER, page + ".PAGE_RELOAD", "");
  if (path) await showPage(path);
}

// The custom popup's chosen values of every group, kept by the eco page for its next save.
function saveCustom() {
  let inner = "";
  for (const g of document.querySelectorAll("fieldset[data-group]")) {
    let settings = "";
    for (const c of g.querySelectorAll("[data-setting]"))
      settings += "<" + c.dataset.setting + ' CURRENT="' + escapeXml(c.value) + '"/>';
    inner += "<" + g.dataset.group + ">" + settings + "</" + g.dataset.group + ">";
  }
  return pageEvent("EcoSettings", "CUSTOM.ONSAVE",
    "<PrinterSettingsInfo><EcoSimulator>" + inner + "</EcoSimulator></PrinterSettingsInfo>");
}

// The screen reads the device's document and shows the copy page; a settings page wires itself.
window.addEventListener("load", async () => {
  const body = document.body;
  if (body.dataset.screen === "DeviceSettings") {
    const path = await window.external.onEvent(MANAGER, "PAGE_LOAD", "");
    return showPage(/noinfo\.htm$/i.test(path) ? path : "CopySettings.xml");
  }
  if (body.dataset.page) return settingsLoaded(body.dataset.prefix);
});
