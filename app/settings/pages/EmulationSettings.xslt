<?xml version="1.0" encoding="utf-8"?>
<!-- The emulation settings page: the emulation in use, the PCL settings and the list prints. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/PrinterSetup">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="EmulationSettings" data-group="">
        <xsl:call-template name="tabs"/>
        <main>
          <xsl:for-each select="Emulation/EmulationSetting/*"><xsl:call-template name="setting"/></xsl:for-each>
          <div class="buttons">
            <button data-event="PCLFONTLIST_PRINT" data-data="PCLFONTLIST_PRINT">Print PCL font list</button>
            <button data-event="PSFONTLIST_PRINT" data-data="PSFONTLIST_PRINT">Print PostScript font list</button>
          </div>
          <xsl:call-template name="buttons"/>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
