<?xml version="1.0" encoding="utf-8"?>
<!-- The memory dialog: the device's download storage figures. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/MemoryInfo">
    <html>
      <xsl:call-template name="head"/>
      <body data-dialog="MEMORY">
        <script src="emulation.js"></script>
        <main>
          <table id="figures">
            <xsl:for-each select="Memory_Details/*">
              <tr data-name="{@name}"><th><xsl:value-of select="@name"/></th><td><xsl:value-of select="@value"/></td></tr>
            </xsl:for-each>
          </table>
          <div class="buttons"><button id="ok" data-event="MEM_DETAILS_OK">OK</button></div>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
