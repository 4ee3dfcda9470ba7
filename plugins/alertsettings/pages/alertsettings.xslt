<?xml version="1.0" encoding="utf-8"?>
<!-- The alert settings screen of an "alertsettings" page document: printer alerts, e-mail alerts
     and the alert history on three tabs. The values are set by alertsettings.js from the document
     the program hands to LoadFromXml; the history rows come from the page document. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" doctype-system="about:legacy-compat"/>
  <xsl:template match="/alertsettings">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title data-text="Alert Settings">Alert Settings</title>
        <link rel="stylesheet" href="alertsettings.css"/>
        <script src="alertsettings.js"></script>
      </head>
      <body id="alertsettings" data-tab="{@selected}" data-driveralert="{devinfo/driveralert}">
        <nav id="tabs">
          <button class="tab" data-tab="printer" data-text="Printer Alert">Printer Alert</button>
          <button class="tab" data-tab="email" data-text="Email Alert">Email Alert</button>
          <button class="tab" data-tab="history" data-text="Alert History">Alert History</button>
        </nav>
        <section id="printer" class="panel">
          <label><input type="checkbox" id="alerts-on"/><span data-text="Enable printer alerts">Enable printer alerts</span></label>
          <fieldset id="when">
            <label><input type="checkbox" id="when-printing"/><span data-text="Alert while printing">Alert while printing</span></label>
            <label><input type="checkbox" id="when-warning"/><span data-text="Warning">Warning</span></label>
            <label><input type="checkbox" id="when-error"/><span data-text="Error">Error</span></label>
          </fieldset>
          <label><span data-text="Check every">Check every</span>
            <select id="printer-interval">
              <option value="0">1</option><option value="1">3</option><option value="2">5</option>
              <option value="3">10</option><option value="4">30</option><option value="5" data-text="Custom">Custom</option>
            </select>
            <input type="number" id="printer-custom" min="{printeralert/when/interval/customprinter/@MIN}"
                   max="{printeralert/when/interval/customprinter/@MAX}"/>
            <span data-text="minutes">minutes</span>
          </label>
        </section>
        <section id="email" class="panel">
          <label><input type="checkbox" id="email-on"/><span data-text="Enable e-mail alerts">Enable e-mail alerts</span></label>
          <label><span data-text="Send every">Send every</span>
            <select id="email-interval">
              <option value="0">0.5</option><option value="1">1</option><option value="2">3</option>
              <option value="3">6</option><option value="4">12</option><option value="5">24</option>
              <option value="6" data-text="Custom">Custom</option>
            </select>
            <input type="number" id="email-custom" min="{emailalert/interval/customemail/@MIN}"
                   max="{emailalert/interval/customemail/@MAX}"/>
            <span data-text="hours">hours</span>
          </label>
          <label><span data-text="SMTP Server">SMTP Server</span><input type="text" id="server" maxlength="255"/></label>
          <label><input type="checkbox" id="auth"/><span data-text="Server requires authentication">Server requires authentication</span></label>
          <label><span data-text="User ID">User ID</span><input type="text" id="userid" autocomplete="off"/></label>
          <label><span data-text="Password">Password</span><input type="password" id="password" autocomplete="new-password"/></label>
          <label><input type="checkbox" id="email1-on"/><span data-text="Email 1">Email 1</span><input type="text" id="email1"/></label>
          <label><input type="checkbox" id="email2-on"/><span data-text="Email 2">Email 2</span><input type="text" id="email2"/></label>
          <div class="buttons">
            <button id="testemail" data-text="Test Email">Test Email</button>
            <button id="editcontent" data-text="Edit Email Content">Edit Email Content</button>
          </div>
        </section>
        <section id="history" class="panel" data-logexist="{history/@logexist}">
          <label><span data-text="Alert type">Alert type</span>
            <select id="history-type" data-current="{history/@type}">
              <option value="All" data-text="All">All</option><option value="Device" data-text="Device">Device</option>
              <option value="Toner" data-text="Toner">Toner</option>
            </select>
          </label>
          <label><span data-text="Devices">Devices</span>
            <select id="history-device" data-current="{history/@devicetype}">
              <option value="All" data-text="All">All</option>
              <option value="Selected Device" data-text="Selected Device">Selected Device</option>
              <option value="Current Active Devices" data-text="Current Active Devices">Current Active Devices</option>
            </select>
          </label>
          <table id="historylist">
            <thead><tr><th data-text="Device name">Device name</th><th data-text="Port">Port</th>
              <th data-text="Date and Time">Date and Time</th><th data-text="Severity">Severity</th>
              <th data-text="Description">Description</th></tr></thead>
            <tbody>
              <xsl:for-each select="history/Log">
                <tr class="log" data-sort="{@formattedip}">
                  <td><xsl:value-of select="@Model"/></td>
                  <td><xsl:value-of select="@ipOrPort"/></td>
                  <td><xsl:value-of select="@Timestamp"/></td>
                  <td><xsl:value-of select="@Severity"/></td>
                  <td><xsl:value-of select="@Description"/></td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
          <div class="buttons">
            <button id="refresh" data-text="Refresh">Refresh</button>
            <button id="deleteall" data-text="Delete All">Delete All</button>
            <button id="export" data-text="Export">Export</button>
            <button id="logpref" data-text="Log Preferences">Log Preferences</button>
          </div>
        </section>
        <div class="buttons main">
          <button id="save" data-text="Save">Save</button>
        </div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
