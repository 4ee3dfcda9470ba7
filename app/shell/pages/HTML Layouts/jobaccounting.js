// The job accounting page: sends the typed log-in and shows the rewritten page's quota table.
"use strict";

// The log-in document of the typed user id and password.
function loginDocument(userId, password) {
  const doc = document.implementation.createDocument(null, "JACUIDPW", null);
  for (const [name, value] of [["USERID", userId], ["PASSWORD", password]]) {
    const element = doc.createElement(name);
    element.setAttribute("CURRENT", value);
    doc.documentElement.appendChild(element);
  }
  return new XMLSerializer().serializeToString(doc);
}

// Reads the page again and takes its quota table and user id.
async function showRewrittenPage() {
  const response = await fetch(location.href, { cache: "no-store" });
  const page = new DOMParser().parseFromString(await response.text(), "text/html");
  const table = page.getElementById("quota");
  if (table) document.getElementById("quota").replaceWith(table);
}

// Sends the get-quota click; the password field is emptied whatever the answer.
async function getQuotaClick(event) {
  event.preventDefault();
  const password = document.getElementById("password");
  const data = loginDocument(document.getElementById("userid").value, password.value);
  password.value = "";
  const answer = String(await window.external.OnEvent("jobaccounting.getquota", "onclick", data));
  if (answer === "true") await showRewrittenPage();
  return answer;
}

// The program's page data; the page itself already shows the document.
function LoadFromXml() {
  return "";
}

document.addEventListener("DOMContentLoaded", () => {
  document.getElementById("login").addEventListener("submit", getQuotaClick);
});
