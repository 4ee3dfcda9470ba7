// The home page: the device list with each device's status, the selected device's status and
// commands, and the function pane of the selected device.
"use strict";

const kList = "devicelisthomeview";
const kHome = "WexHomeCodeCntrl";
const kFunctions = "functionpane";
const kStatusPollMs = 1000;
let selectedId = -1;
// The status poll of the selected device, the status last shown (the details' status items are
// read anew for the first one and each change), and whether they are being read.
let statusTimer = null;
let shownStatus = null;
let statusReading = false;
let statusAgain = false;

// One page event; its answer as text.
async function homeEvent(control, event, data) {
  return String(await window.external.OnEvent(control, event, data === undefined ? "" : String(data)));
}

// The elements of an XML text, or none when it does not parse.
function parseXml(text, name) {
  const doc = new DOMParser().parseFromString(text || "", "application/xml");
  if (doc.getElementsByTagName("parsererror").length) return [];
  return [...doc.getElementsByTagName(name)];
}

// Fills the device list from the list document; the selection is marked again.
function showDevices(xml) {
  const list = document.getElementById("devices");
  list.replaceChildren();
  for (const d of parseXml(xml, "device")) {
    const li = document.createElement("li");
    li.setAttribute("role", "option");
    li.dataset.id = d.getAttribute("uniqueid") || "";
    if (d.hasAttribute("status")) li.dataset.status = d.getAttribute("status");
    li.dataset.usb = d.getAttribute("isusb") || "0";
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = d.getAttribute("name") || "";
    const addr = document.createElement("span");
    addr.className = "addr";
    const host = d.getAttribute("hostname") || "";
    addr.textContent = d.getAttribute("displayhostname") === "1" && host ? host : d.getAttribute("portorip") || "";
    li.append(name, addr);
    li.addEventListener("click", () => selectDevice(Number(li.dataset.id)));
    list.appendChild(li);
  }
  markSelected();
}

// Marks the selected device's entry; a network device's web page is offered.
function markSelected() {
  for (const li of document.querySelectorAll("#devices li"))
    li.setAttribute("aria-selected", Number(li.dataset.id) === selectedId ? "true" : "false");
  const selected = entryOf(selectedId);
  document.getElementById("webpage").hidden = !selected || selected.dataset.usb === "1";
}

// The entry of a device id.
function entryOf(id) {
  return document.querySelector(`#devices li[data-id="${Number(id)}"]`);
}

// Shows a selection answer: the status word and, when it changed, the model name.
function showSelection(id, answer) {
  document.body.dataset.selanswer = answer;
  const hash = answer.indexOf("#");
  const word = hash < 0 ? answer : answer.slice(0, hash);
  const model = hash < 0 ? "false" : answer.slice(hash + 1);
  const li = entryOf(id);
  if (li && word !== "nochange") li.dataset.status = word;
  document.getElementById("modelname").textContent =
    model !== "false" ? model : li ? li.querySelector(".name").textContent : "";
}

// The pick whose device read the page waits for: its id and what takes the read's answer.
let pendingRead = null;

// Selects a device: "reading" while the device is asked, and the read's answer through
// SelectionRead, then its status word and, when it changed, its model name. A newer pick ends the
// wait of an older one.
async function selectDevice(id) {
  stopStatusPoll();
  // Taken at once: reads of the earlier selection still under way are not shown.
  const previous = selectedId;
  selectedId = id;
  markSelected();
  if (previous > 0) await homeEvent(kHome, "STOP_STATUS_MON");
  if (pendingRead) pendingRead.resolve(null);
  pendingRead = null;
  const read = new Promise((resolve) => { pendingRead = { id, resolve }; });
  let answer = await homeEvent(kList, "setseldevice", id);
  if (answer.startsWith("reading#")) answer = await read;
  if (answer === null || selectedId !== id) return;
  pendingRead = null;
  showSelection(id, answer);
  await refreshPage();
  await refreshFunctions();
}

// The page refresh the program reads on a worker: its device id and what takes its end.
let pendingRefresh = null;

// The selected device's panes: disconnected, or read by the program while the page says so, then
// its status through the status monitor. A newer refresh ends the wait of an older one.
async function refreshPage() {
  const id = selectedId;
  const pane = document.getElementById("statuspane");
  pane.dataset.state = "";
  document.getElementById("disconnected").hidden = true;
  // A status read of the earlier selection ends first: the refresh gives the groups another device.
  await statusSettled();
  shownStatus = null;
  if (pendingRefresh) pendingRefresh.resolve(null);
  pendingRefresh = null;
  const read = new Promise((resolve) => { pendingRefresh = { id, resolve }; });
  let answer = await homeEvent(kHome, "PAGE_REFRESH");
  if (answer === "reading") {
    pane.dataset.state = "reading";
    document.getElementById("statusword").textContent = "";
    document.getElementById("statustext").textContent = "Reading the device...";
    answer = await read;
    if (answer === null || selectedId !== id) return;
    if (pane.dataset.state === "reading") pane.dataset.state = "";
    document.getElementById("statustext").textContent = "";
  }
  pendingRefresh = null;
  pane.dataset.refresh = answer;
  if (pane.dataset.state === "disconnected") return;
  await homeEvent(kHome, "START_STATUS_MON");
  await showStatus();
  statusTimer = setInterval(showStatus, kStatusPollMs);
}

function stopStatusPoll() {
  if (statusTimer !== null) clearInterval(statusTimer);
  statusTimer = null;
}

// The status text "level:text" of the selected device, then the details' status items; a poll
// while the last one still waits is left out.
let statusShowing = false;
async function showStatus() {
  if (statusShowing) return;
  statusShowing = true;
  try {
    await showStatusNow();
  } finally {
    statusShowing = false;
  }
}

async function showStatusNow() {
  const id = selectedId;
  const text = await homeEvent(kHome, "GET_STATUS");
  if (selectedId !== id) return;
  const colon = text.indexOf(":");
  document.getElementById("statusword").textContent = colon < 0 ? "" : text.slice(0, colon);
  document.getElementById("statustext").textContent = colon < 0 ? text : text.slice(colon + 1);
  const changed = colon >= 0 && text !== shownStatus;
  if (colon >= 0) shownStatus = text;
  await followStatus(changed, id);
}

// The details' status items follow a new status: the program reads them on a worker, and a later
// poll takes its end; the details are shown again once they were written. A change while a read
// runs is read again after it.
async function followStatus(changed, id) {
  if (changed && statusReading) statusAgain = true;
  if (!changed && !statusReading) return;
  const answer = await homeEvent(kHome, "statusupdate");
  if (answer === "true") await showDetails(id);
  if (answer !== "" && statusAgain) {
    statusAgain = false;
    await homeEvent(kHome, "statusupdate");
    statusReading = true;
    return;
  }
  statusReading = answer === "";
}

// Waits, at most a minute, for a status read that still runs to end; what it wrote is not shown.
async function statusSettled() {
  statusAgain = false;
  for (let i = 0; statusReading && i < 300; ++i) {
    if ((await homeEvent(kHome, "statusupdate")) !== "") statusReading = false;
    else await new Promise((resolve) => setTimeout(resolve, 200));
  }
  statusReading = false;
}

// Fills the function pane from the functions document.
function showFunctions(xml) {
  const list = document.getElementById("functions");
  list.replaceChildren();
  for (const fn of parseXml(xml, "fn")) {
    const li = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    const type = fn.getAttribute("type") || "";
    button.dataset.id = fn.getAttribute("id") || "";
    button.dataset.type = type;
    const [label, tip] = (fn.getAttribute("text") || "").split("^[]^");
    const src = fn.getAttribute("imgsrc") || "";
    if (src) {
      const img = document.createElement("img");
      img.alt = "";
      img.addEventListener("error", () => img.remove());
      img.src = src.startsWith("/") ? location.pathname.replace(/\/main\/.*$/, "/main/file") + encodeURI(src) : src;
      button.appendChild(img);
    }
    button.append(label || fn.getAttribute("data") || "");
    if (tip) button.title = tip;
    const key = type === "direct" ? "" : fn.getAttribute("name") || "";
    button.addEventListener("click", () => homeEvent(kFunctions, "launchfunction", `${type};${button.dataset.id};${key}`));
    li.appendChild(button);
    list.appendChild(li);
  }
}

// Enables the functions the selected device offers: "disabled;...#enabled,...".
async function refreshFunctions() {
  const answer = await homeEvent(kFunctions, "enabledisable");
  document.getElementById("functionpane").dataset.states = answer;
  const hash = answer.indexOf("#");
  const disabled = (hash < 0 ? answer : answer.slice(0, hash)).split(";").filter(Boolean);
  for (const b of document.querySelectorAll("#functions button")) b.disabled = disabled.includes(b.dataset.id);
}

// Page functions the program calls.
// The selected device's read: its status word and model name.
window.SelectionRead = function (id, answer) {
  if (!pendingRead || pendingRead.id !== Number(id)) return "ok";
  document.body.dataset.selread = String(answer);
  pendingRead.resolve(String(answer));
  return "ok";
};
window.RefreshDeviceList = async function (xml) {
  showDevices(xml);
  const id = Number(await homeEvent(kList, "selrefresheddevice"));
  if (id > 0 && id !== selectedId) selectDevice(id);
  return "ok";
};
window.updateDeviceStatus = function (id, word) {
  const li = entryOf(id);
  if (li) li.dataset.status = word;
  document.body.dataset.updates = (document.body.dataset.updates || "") + `${id}=${word};`;
  return "ok";
};
window.RefreshFunctionList = async function (xml) {
  showFunctions(xml);
  await refreshFunctions();
  return "ok";
};
window.setDeviceDisconnected = function () {
  stopStatusPoll();
  document.getElementById("statuspane").dataset.state = "disconnected";
  document.getElementById("disconnected").hidden = false;
  document.getElementById("statusword").textContent = "";
  document.getElementById("statustext").textContent = "";
  document.getElementById("details").replaceChildren();
  document.getElementById("supplies").replaceChildren();
  return "ok";
};
// The end of the page refresh of a device: "true" when its groups loaded, else "false".
window.pageRefreshed = function (id, answer) {
  if (!pendingRefresh || pendingRefresh.id !== Number(id)) return "ok";
  pendingRefresh.resolve(String(answer));
  pendingRefresh = null;
  return "ok";
};
window.loadSummaryAndDetailInfo = function (guide) {
  document.getElementById("guide").hidden = guide !== "true";
  showDetails(pendingRefresh ? pendingRefresh.id : selectedId);
  return "ok";
};

// A table row of texts.
function row(cells) {
  const tr = document.createElement("tr");
  for (const text of cells) {
    const td = document.createElement("td");
    td.textContent = text;
    tr.appendChild(td);
  }
  return tr;
}

// The items and supplies of the device `id` as its detail groups wrote them into HomeUIInfo.xml,
// unless another device was selected meanwhile.
async function showDetails(id) {
  const details = document.getElementById("details");
  const supplies = document.getElementById("supplies");
  let text = "";
  try {
    const reply = await fetch("HomeUIInfo.xml", { cache: "no-store" });
    text = reply.ok ? await reply.text() : "";
  } catch (e) {
    text = "";
  }
  const doc = new DOMParser().parseFromString(text, "application/xml");
  if (doc.getElementsByTagName("parsererror").length || selectedId !== id) return;
  details.replaceChildren(...[...doc.querySelectorAll("HomeUI > PrinterInfo > Item")].map((item) =>
    row([item.getAttribute("name") || "", item.getAttribute("value") || item.getAttribute("msg") || ""])));
  supplies.replaceChildren(...[...doc.querySelectorAll("HomeUI > SuppliersInfo > Table > Child")].map((child) =>
    row([child.getAttribute("Name") || "", (child.getAttribute("Level") || "") + "%"])));
  document.body.dataset.details = String(details.rows.length);
  document.body.dataset.detailsId = String(id);
}
window.refreshDeviceStatus = function () {
  showStatus();
  return "ok";
};

// Only Ctrl+C of the Ctrl letter keys reaches the page here.
document.addEventListener("keydown", (event) => {
  const code = event.keyCode;
  if (event.ctrlKey && code >= 65 && code <= 122 && code !== 67 && code !== 99) {
    event.preventDefault();
    event.stopPropagation();
  }
}, true);

document.addEventListener("DOMContentLoaded", async () => {
  const commands = { summary: "summary", preferences: "prefdialog", about: "aboutdialog", help: "wex_help",
                     advanced: "switchto_advanced", troubleshoot: "TroubleShooting" };
  for (const [id, event] of Object.entries(commands))
    document.getElementById(id).addEventListener("click", () => homeEvent(kHome, event));
  // The device's web page opens in the desktop's browser; the page itself stays.
  document.getElementById("elsewhere").addEventListener("click", async (e) => {
    e.preventDefault();
    document.body.dataset.webpage = await homeEvent(kHome, "webpage");
  });
  showDevices(await homeEvent(kList, "loadoffline"));
  showFunctions(await homeEvent(kFunctions, "loadfunctions"));
  const id = Number(await homeEvent(kList, "getseldevice"));
  await homeEvent(kList, "loadstatus");
  if (id > 0) await selectDevice(id);
  document.body.dataset.loaded = "1";
});
