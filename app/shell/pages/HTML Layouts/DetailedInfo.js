// The detailed-information page: starts the load, waits for the information document, shows it,
// and keeps the status line current while the page is visible.
"use strict";

const kPollMs = 1000;
let pollTimer = null;
// The status line last shown (the document's status items are read anew for the first one and each
// change), and whether they are being read.
let shownStatus = null;
let statusReading = false;
let statusAgain = false;

// One page event to the screen's logic; its answer as text.
async function detailEvent(control, event, data) {
  return String(await window.external.OnEvent(control, event, data || ""));
}

// A table row of texts; th for the first cell when `head`.
function row(cells, head) {
  const tr = document.createElement("tr");
  cells.forEach((text, i) => {
    const cell = document.createElement(head && i === 0 ? "th" : "td");
    cell.textContent = text;
    tr.appendChild(cell);
  });
  return tr;
}

// The printer items: plain values, groups of values, the status and the guide button.
function showPrinter(doc) {
  const table = document.getElementById("printer");
  table.replaceChildren();
  for (const item of doc.querySelectorAll("DetailInfo > PrinterInfo > Item")) {
    const type = item.getAttribute("type");
    if (type === "GROUP") {
      for (const entry of item.children)
        table.appendChild(row([entry.getAttribute("name") || "", entry.getAttribute("value") || ""], true));
    } else if (type === "button") {
      document.getElementById("troubleshoot").hidden = item.getAttribute("value") !== "true";
    } else if (type === "STATUS") {
      table.appendChild(row([item.getAttribute("name"), item.getAttribute("msg") || ""], true));
    } else {
      const tr = row([item.getAttribute("name"), item.getAttribute("value") || ""], true);
      tr.dataset.cmd = item.getAttribute("cmd") || "";
      table.appendChild(tr);
    }
  }
}

// The rows of a dynamic table; the template row is not shown.
function dynamicRows(doc, section) {
  return [...doc.querySelectorAll("DetailInfo > " + section + " > Table > Child")];
}

// Network values, trays and supplies.
function showTables(doc) {
  const network = document.getElementById("network");
  network.replaceChildren();
  for (const entry of doc.querySelectorAll("DetailInfo > NetworkInfo > Table > Entry")) {
    const tr = row([entry.getAttribute("name"), entry.getAttribute("value") || ""], true);
    tr.dataset.cmd = entry.getAttribute("cmd") || "";
    network.appendChild(tr);
  }
  const trays = document.querySelector("#trays tbody");
  trays.replaceChildren();
  for (const child of dynamicRows(doc, "PrinterInfo_Order"))
    if (child.getAttribute("Name"))
      trays.appendChild(row([child.getAttribute("Name"), child.getAttribute("Size") || "", child.getAttribute("Type") || ""]));
  const supplies = document.querySelector("#supplies tbody");
  supplies.replaceChildren();
  for (const child of dynamicRows(doc, "SuppliersInfo")) {
    const level = child.getAttribute("Level") || "";
    const tr = row([child.getAttribute("Name") || "", child.getAttribute("ID") || "", ""]);
    const cell = tr.lastChild;
    if (level === "255" || level === "") {
      cell.textContent = "-";
    } else {
      const bar = document.createElement("span");
      bar.className = "bar";
      bar.style.width = Math.min(100, Number(level) || 0) + "px";
      cell.append(bar, level + "%");
    }
    tr.dataset.level = level;
    supplies.appendChild(tr);
  }
}

// Reads and shows the information document beside this page.
async function showDocument() {
  const reply = await fetch("DetailedInfo.xml", { cache: "no-store" });
  const doc = new DOMParser().parseFromString(await reply.text(), "application/xml");
  showPrinter(doc);
  showTables(doc);
}

// The document's status items follow a new status: the program reads them on a worker, and a
// later poll takes its end; the document is shown again once they were written. A change while a
// read runs is read again after it.
async function followStatus(changed) {
  if (changed && statusReading)
    statusAgain = true;
  if (!changed && !statusReading)
    return;
  const answer = await detailEvent("DetailedInfo.refresh", "STATUS_REFRESH");
  if (answer === "true")
    await showDocument();
  if (answer !== "" && statusAgain) {
    statusAgain = false;
    await detailEvent("DetailedInfo.refresh", "STATUS_REFRESH");
    statusReading = true;
    return;
  }
  statusReading = answer === "";
}

// The monitor's "level:description" in the status line, then the document's status items.
async function pollStatus() {
  const text = await detailEvent("DetailedInfo.refresh", "GET_STATUS");
  const colon = text.indexOf(":");
  let changed = false;
  if (colon >= 0) {
    changed = text !== shownStatus;
    shownStatus = text;
    const level = text.slice(0, colon);
    document.getElementById("statuslevel").textContent = level;
    document.getElementById("statustext").textContent = text.slice(colon + 1);
    document.getElementById("statusline").dataset.level = level.toLowerCase();
  }
  await followStatus(changed);
}

// Starts or pauses the status watching with the page's visibility.
async function watchStatus(on) {
  if (pollTimer !== null) {
    clearInterval(pollTimer);
    pollTimer = null;
  }
  await detailEvent("DetailedInfo.refresh", on ? "STATUS_MON_START" : "STATUS_MON_STOP");
  if (on) {
    await pollStatus();
    pollTimer = setInterval(pollStatus, kPollMs);
  }
}

// The controls, then the load and, once the document shows, the live status.
async function detailedInfoLoaded() {
  document.getElementById("troubleshoot").addEventListener("click", () =>
    detailEvent("DetailedInfo.troubleshoot", "btnclick"));
  document.getElementById("readagain").addEventListener("click", loadDetails);
  await loadDetails();
}

// The load behind the program's loading dialog, then the document or the no-information page.
async function loadDetails() {
  document.getElementById("stopped").hidden = true;
  document.getElementById("statustext").textContent = "Reading the device...";
  // The load closes the program's loading dialog; an empty state then means the user stopped it.
  await detailEvent("DetailedInfo.load", "START");
  const answer = await detailEvent("DetailedInfo.load", "GET_STATUS");
  if (!answer) {
    await detailEvent("DetailedInfo.load", "STOP");
    document.getElementById("statustext").textContent = "Reading the device was stopped.";
    document.getElementById("stopped").hidden = false;
    document.body.dataset.stopped = String(Number(document.body.dataset.stopped || 0) + 1);
    return;
  }
  if (!/DetailedInfo\.xml$/.test(answer)) {
    // The no-information page beside this one, shown once the program allows the navigation.
    const name = answer.split(/[\\/]/).pop();
    if (name) {
      await window.external.allownavigation();
      location.href = name;
    }
    return;
  }
  await showDocument();
  document.body.dataset.loaded = "1";
  await watchStatus(true);
  document.addEventListener("visibilitychange", () => watchStatus(!document.hidden));
  window.addEventListener("pagehide", () => watchStatus(false));
}

document.addEventListener("DOMContentLoaded", detailedInfoLoaded);
