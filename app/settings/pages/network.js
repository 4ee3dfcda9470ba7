// The network page: the addresses are checked ("IPVALIDATE") before a save goes to the device,
// and after a save the page waits for the device at its address ("GET_SETTINGS").
"use strict";

// The address tags the check knows, by the setting that holds them.
const ADDRESS_TAGS = {
  IPAddress: "ipaddress", SubnetMask: "subnetmask", Gateway: "gateway",
  PrimaryDNS: "primarydnsserver", SecondaryDNS: "secondarydnsserver", WifiIPAddress: "wifiipaddress",
};

// The check's data: one tag per address setting on the page.
function addressData() {
  let data = "";
  for (const c of settingControls()) {
    const tag = ADDRESS_TAGS[c.dataset.setting];
    if (tag) data += "<" + tag + ">" + escapeXml(c.value) + "</" + tag + ">";
  }
  return data;
}

// Checks the addresses before the page's own save runs, and reloads after it.
window.addEventListener("load", () => {
  const save = document.getElementById("save");
  if (!save) return;
  save.addEventListener("click", async (e) => {
    e.stopImmediatePropagation();
    const ok = await pageEvent("NetworkSettings", "IPVALIDATE", addressData());
    if (ok !== "true") return;
    const answer = await savePage("PAGE_SAVE");
    if (/<result>TRUE<\/result>/.test(answer || "")) await pageEvent("NetworkSettings", "GET_SETTINGS", "sleep");
  }, true);
});
