// The dependency rules of a settings page: once the page has loaded it asks which of its settings
// have rules and which settings those rules test; when a tested setting changes, every setting that
// depends on it is resolved with the values now shown, and each answer acts on its control.
// Values are escaped with settings.js's escapeXml.
"use strict";

const Dependencies = (() => {
  // The control of a setting, or null.
  function controlOf(name) {
    return document.querySelector('[data-setting="' + CSS.escape(name) + '"]');
  }

  // The direct child element of that name, or null.
  function child(element, name) {
    return Array.from(element.children).find((c) => c.tagName === name) || null;
  }

  // The "result" elements of an answer in order: a single one, or all of them under "results".
  function results(answer) {
    if (!answer) return [];
    const doc = new DOMParser().parseFromString("<answer>" + answer + "</answer>", "text/xml");
    if (doc.getElementsByTagName("parsererror").length) return [];
    return Array.from(doc.getElementsByTagName("result"));
  }

  // The value a "Value" element names: its setting's CURRENT or VALUE, an option's name, or its text.
  function valueOf(value) {
    const item = value.firstElementChild;
    if (!item) return value.textContent.trim();
    if (item.hasAttribute("CURRENT")) return item.getAttribute("CURRENT");
    if (item.hasAttribute("VALUE")) return item.getAttribute("VALUE");
    return item.textContent.trim() || item.tagName;
  }

  // The options of a swapped range: the items of the "Value" elements that name the setting (all of
  // them when none does), each by its text or its element name.
  function swapOptions(values, setting) {
    const all = Array.from(values.getElementsByTagName("Value"));
    const leading = (v) => (v.firstChild && v.firstChild.nodeType === 3 ? v.firstChild.nodeValue.trim() : "");
    const named = all.filter((v) => leading(v) === setting);
    const options = [];
    for (const v of named.length ? named : all)
      for (const item of Array.from(v.children)) options.push(item.textContent.trim() || item.tagName);
    return options;
  }

  // Replaces a list's choices, keeping the chosen one when it stays.
  function swap(control, options) {
    if (control.tagName !== "SELECT" || !options.length) return;
    const chosen = control.value;
    control.replaceChildren(...options.map((o) => new Option(o, o)));
    control.value = options.includes(chosen) ? chosen : options[0];
  }

  // Acts on the control as one result says; a type this page does not know changes nothing. A value
  // a rule sets after the user's change counts as the user's (`byUser`); one set as the page loads
  // does not.
  function apply(control, result, byUser) {
    const type = child(result, "type");
    const value = child(result, "value");
    const row = control.closest(".setting") || control;
    switch (type ? type.textContent : "") {
      case "Disable": control.disabled = true; break;
      case "Enable": control.disabled = control.dataset.readonly === "TRUE"; break;
      case "Hide": row.hidden = true; break;
      case "Show": row.hidden = false; break;
      case "Constraint": {
        const v = value && value.getElementsByTagName("Value")[0];
        if (v) {
          control.value = valueOf(v);
          if (byUser) control.dataset.edited = "1";
        }
        break;
      }
      case "SwapRange": {
        const values = value && value.getElementsByTagName("Values")[0];
        if (values) {
          swap(control, swapOptions(values, control.dataset.setting));
          if (byUser) control.dataset.edited = "1";
        }
        break;
      }
      default: break;
    }
  }

  // The page's ruled settings with the settings their rules test.
  function parseList(text) {
    const doc = new DOMParser().parseFromString(text || "<dependencies/>", "text/xml");
    return Array.from(doc.getElementsByTagName("dependency")).map((d) => ({
      entity: (d.getElementsByTagName("entity")[0] || {}).textContent,
      depends: Array.from(d.getElementsByTagName("depend")).map((n) => n.textContent),
    }));
  }

  // Resolves the settings that depend on `changed` (every ruled setting when null).
  async function resolve(ask, list, changed) {
    for (const d of list) {
      if (changed && !d.depends.includes(changed)) continue;
      const control = controlOf(d.entity);
      if (!control) continue;
      let condition = "";
      for (const name of d.depends) {
        const c = controlOf(name);
        if (c) condition += "<" + name + ' CURRENT="' + escapeXml(c.value) + '"/>';
      }
      const request = "<depends><entity>" + escapeXml(d.entity) + "</entity><condition>" + condition +
        "</condition></depends>";
      for (const r of results(await ask("PAGE_RESOLVEDEPENDENCY", request))) apply(control, r, changed !== null);
    }
  }

  // Asks the page's list, resolves every ruled setting once and again whenever a tested one changes.
  async function wire(ask) {
    const list = parseList(await ask("PAGE_GETDEPENDENCY", ""));
    const tested = new Set(list.flatMap((d) => d.depends));
    for (const name of tested) {
      const c = controlOf(name);
      if (c) c.addEventListener("change", () => resolve(ask, list, name));
    }
    await resolve(ask, list, null);
    return list;
  }

  return { wire, results, apply };
})();
