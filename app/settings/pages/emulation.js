// The emulation page's dialogs: the marked rows as the page's requests, the answers, and a reload
// of the dialog's table after a change.
"use strict";

// The text of an element, escaped.
function cell(name, text) {
  return "<" + name + ">" + escapeXml(text) + "</" + name + ">";
}

// The marked rows of a table.
function markedRows(table) {
  return Array.from(document.querySelectorAll("#" + table + " tr")).filter((r) => {
    const box = r.querySelector(".mark");
    return box && box.checked;
  });
}

// Shows the dialog's page document again, as the page object rewrote it.
async function reloadDialog() {
  await window.external.allownavigation();
  location.reload();
}

// Sends one emulation page event; a "TRUE" answer reloads the table when asked to.
async function emulationEvent(event, data, reload) {
  const answer = await pageEvent("EmulationSettings", event, data);
  const status = document.getElementById("status");
  if (status) status.textContent = answer;
  if (reload && /^TRUE/.test(answer || "")) await reloadDialog();
  return answer;
}

const actions = {
  reload: (b) => emulationEvent(b.dataset.event, "", true),
  // The device read again into the dialog's table, shown anew.
  refresh: async (b) => {
    await emulationEvent(b.dataset.event, "", false);
    await reloadDialog();
  },
  "macro-delete": () => emulationEvent("PCLMACROMANAGEMENT_DELETE", "<DeleteInfo><PCL><MACRO><ROWS>" +
    markedRows("macros").map((r) => "<ROW>" + cell("ID", r.dataset.id) + "</ROW>").join("") +
    "</ROWS></MACRO></PCL></DeleteInfo>", true),
  "macro-enable": async () => {
    await pageEvent("EmulationSettings", "PCLMACROMANAGEMENT_ENABLE", "<PCL><ENABLEMACRO><ROWS>" +
      markedRows("macros").map((r) => "<ROW>" + cell("ID", r.dataset.id) + "</ROW>").join("") +
      "</ROWS></ENABLEMACRO></PCL>");
    await reloadDialog();
  },
  "font-delete": () => emulationEvent("PCLFONTMANAGEMENT_DELETE", "<DeleteInfo><PCL><FONT><ROWS>" +
    markedRows("fonts").map((r) => "<ROW>" + cell("ID", r.dataset.id) + cell("TYPEFACE", r.dataset.typeface) +
      cell("SYMBOLSET", r.dataset.symbolset) + "</ROW>").join("") + "</ROWS></FONT></PCL></DeleteInfo>", true),
  browse: async () => {
    const path = await pageEvent("EmulationSettings", "PSMANAGEMENT_BROWSE", "");
    document.getElementById("file").value = path || "";
  },
  "ps-add": () => emulationEvent("PSMANAGEMENT_ADD", cell("local", document.getElementById("kind").value), true),
  "ps-delete": () => emulationEvent("PSFONTFORMMANAGEMENT_DELETE", "<DeleteInfo><PS><PSFONTFORM><ROWS>" +
    markedRows("resources").map((r) => "<ROW>" + cell("TYPE", r.dataset.type) + cell("Title", r.dataset.title) +
      "</ROW>").join("") + "</ROWS></PSFONTFORM></PS></DeleteInfo>", true),
  close: () => pageEvent("EmulationSettings", "ONCLOSE", document.body.dataset.dialog),
};

// The emulation page's own buttons: the memory dialog after the figures, the erase after its question.
const pageActions = {
  memory: async () => {
    await pageEvent("EmulationSettings", "UPDATEMEMORY", "");
    return pageEvent("EmulationSettings", "MEMORY_DETAILS", "");
  },
  erase: async () => {
    if ((await pageEvent("EmulationSettings", "FORMATMEMORY", "")) !== "TRUE") return "";
    const status = document.getElementById("status");
    const answer = await pageEvent("EmulationSettings", "CLEARMEMORY", "");
    if (status) status.textContent = answer;
    return answer;
  },
};

// The chosen typeface's pitch, point size, Courier mark and symbol sets as the page object answers
// them; a value the device fixes is marked so. No answer leaves the fields empty.
async function showTypeface() {
  const choice = document.getElementById("pcltypeface");
  if (!choice) return;
  const answer = await pageEvent("EmulationSettings", "GET_PCL_TYPEFACEINFO", choice.value);
  const doc = new DOMParser().parseFromString(answer || "<PCL_Typeface/>", "application/xml");
  const text = (name) => {
    const e = doc.querySelector("PCL_Typeface > " + name);
    return e ? e.textContent : "";
  };
  const value = (id, name) => {
    const cell = document.getElementById(id);
    const readOnly = text(name + "_ReadOnly");
    cell.textContent = text(name);
    cell.dataset.readonly = readOnly;
    cell.title = readOnly === "TRUE" ? "Set by the device" : "";
  };
  value("tf-pitch", "Pitch");
  value("tf-pointsize", "PointSize");
  document.getElementById("tf-courier").textContent = text("Courier") === "1" ? "Yes" : text("Courier") ? "No" : "";
  const sets = doc.querySelector("PCL_Typeface > PCL_SymbolSet");
  document.getElementById("tf-symbolsets").textContent =
    sets ? Array.from(sets.children).map((s) => s.nodeName).join(", ") : "";
  document.getElementById("typefaces").dataset.shown = choice.value;
}

window.addEventListener("load", () => {
  if (document.body.dataset.page === "EmulationSettings") {
    for (const b of document.querySelectorAll("button[data-action]"))
      b.addEventListener("click", () => pageActions[b.dataset.action] && pageActions[b.dataset.action]());
    const choice = document.getElementById("pcltypeface");
    if (choice) {
      choice.addEventListener("change", showTypeface);
      showTypeface();
    }
    return;
  }
  if (!document.body.dataset.dialog) return;
  for (const b of document.querySelectorAll("button")) {
    b.addEventListener("click", () => {
      const action = actions[b.dataset.action];
      return action ? action(b) : emulationEvent(b.dataset.event, "", false);
    });
  }
  document.body.dataset.ready = "1";
});
