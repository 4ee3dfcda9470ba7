<?xml version="1.0" encoding="utf-8"?>
<!-- The PCL management dialog: the device's macros and fonts with their actions. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/PCLMANAGEMENT">
    <html>
      <xsl:call-template name="head"/>
      <body data-dialog="PCL">
        <script src="emulation.js"></script>
        <main>
          <h3>Macros</h3>
          <table id="macros">
            <tr><th></th><th>ID</th><th>Enabled</th></tr>
            <xsl:for-each select="MACRO/TABLEBODY/ROWS/ROW">
              <tr data-id="{ID}">
                <td><input type="checkbox" class="mark"/></td>
                <td><xsl:value-of select="ID"/></td>
                <td><xsl:if test="MACROENABLED = '1'">Yes</xsl:if></td>
              </tr>
            </xsl:for-each>
          </table>
          <div class="buttons">
            <button id="macro-add" data-action="reload" data-event="PCLMACROMANAGEMENT_ADD">Add</button>
            <button id="macro-delete" data-action="macro-delete">Delete</button>
            <button id="macro-enable" data-action="macro-enable">Enable</button>
            <button id="macro-disable" data-action="reload" data-event="PCLMACROMANAGEMENT_DISABLE">Disable</button>
            <button id="macro-print" data-event="PCLMACROMANAGEMENT_PRINT">Print list</button>
            <button id="macro-refresh" data-action="refresh" data-event="PCLMACROMANAGEMENT_REFRESH">Refresh</button>
          </div>
          <h3>Fonts</h3>
          <table id="fonts">
            <tr><th></th><th>ID</th><th>Typeface</th><th>Symbol set</th></tr>
            <xsl:for-each select="FONT/TABLEBODY/ROWS/ROW">
              <tr data-id="{ID}" data-typeface="{TYPEFACE}" data-symbolset="{SYMBOLSET}">
                <td><input type="checkbox" class="mark"/></td>
                <td><xsl:value-of select="ID"/></td>
                <td><xsl:value-of select="TYPEFACE"/></td>
                <td><xsl:value-of select="SYMBOLSET"/></td>
              </tr>
            </xsl:for-each>
          </table>
          <div class="buttons">
            <button id="font-add" data-action="reload" data-event="PCLFONTMANAGEMENT_ADD">Add</button>
            <button id="font-delete" data-action="font-delete">Delete</button>
            <button id="font-print" data-event="PCLFONTMANAGEMENT_PRINT">Print list</button>
            <button id="font-refresh" data-action="refresh" data-event="PCLFONTMANAGEMENT_REFRESH">Refresh</button>
            <button id="close" data-action="close">Close</button>
          </div>
          <div id="status"></div>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
