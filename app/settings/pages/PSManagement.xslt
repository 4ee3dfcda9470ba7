<?xml version="1.0" encoding="utf-8"?>
<!-- The PostScript management dialog: the device's fonts and forms, adding files and deleting. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/PSMANAGEMENT">
    <html>
      <xsl:call-template name="head"/>
      <body data-dialog="PS">
        <script src="emulation.js"></script>
        <main>
          <table id="resources">
            <tr><th></th><th>Type</th><th>Name</th></tr>
            <xsl:for-each select="PSFONTFORM/TABLEBODY/ROWS/ROW">
              <tr data-type="{@TYPE}" data-title="{@Title}">
                <td><input type="checkbox" class="mark"/></td>
                <td><xsl:value-of select="@TYPE"/></td>
                <td><xsl:value-of select="@Title"/></td>
              </tr>
            </xsl:for-each>
          </table>
          <div class="setting">
            <input id="file" readonly="readonly"/>
            <button id="browse" data-action="browse">...</button>
            <select id="kind"><option>All</option><option>Font</option><option>Form</option></select>
            <button id="add" data-action="ps-add">Add</button>
          </div>
          <div class="buttons">
            <button id="delete" data-action="ps-delete">Delete</button>
            <button id="print" data-event="PSFONTFORMMANAGEMENT_PRINT">Print list</button>
            <button id="refresh" data-action="refresh" data-event="PSFONTFORMMANAGEMENT_REFRESH">Refresh</button>
            <button id="close" data-action="close">Close</button>
          </div>
          <div id="status"></div>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
