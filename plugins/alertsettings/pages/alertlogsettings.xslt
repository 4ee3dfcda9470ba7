<?xml version="1.0" encoding="utf-8"?>
<!-- The alert log settings popup of an "alertlogsetting" page document: the history file of the
     selected device, whether alerts are logged, the file's largest size and the clean-up. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" doctype-system="about:legacy-compat"/>
  <xsl:template match="/alertlogsetting">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title data-text="Log Preferences">Log Preferences</title>
        <link rel="stylesheet" href="alertsettings.css"/>
        <script src="popups.js"></script>
        <script src="alertlogsettings.js"></script>
      </head>
      <body id="alertlogsettings" data-popup="alertlogsettings">
        <h1 id="model"><xsl:value-of select="device/@model"/></h1>
        <table id="logfile">
          <tr><th data-text="Size">Size</th><td id="size"><xsl:value-of select="logfile/@size"/></td></tr>
          <tr><th data-text="Created">Created</th><td id="created"><xsl:value-of select="logfile/@created"/></td></tr>
          <tr><th data-text="Accessed">Accessed</th><td id="accessed"><xsl:value-of select="logfile/@accessed"/></td></tr>
          <tr><th data-text="Modified">Modified</th><td id="modified"><xsl:value-of select="logfile/@modified"/></td></tr>
        </table>
        <label><input type="checkbox" id="enabled" data-value="{enabled}"/><span data-text="Log alerts">Log alerts</span></label>
        <label><span data-text="Maximum Log size">Maximum Log size</span>
          <input type="text" id="filesize" value="{filesize}" maxlength="5"/> KB</label>
        <label><span data-text="When the log is full">When the log is full</span>
          <select id="deletemethod" data-value="{deletemethod}">
            <option value="0" data-text="Delete the oldest alerts">Delete the oldest alerts</option>
            <option value="1" data-text="Delete all alerts">Delete all alerts</option>
          </select>
        </label>
        <div class="buttons">
          <button id="clearlog" data-text="Clear Log">Clear Log</button>
          <button id="save" data-text="OK">OK</button>
          <button id="close" data-text="Cancel">Cancel</button>
        </div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
