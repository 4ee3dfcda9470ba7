<?xml version="1.0" encoding="utf-8"?>
<!-- The scan settings page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/Scan">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="ScanSettings" data-group="Scan">
        <xsl:call-template name="tabs"/>
        <main>
          <xsl:for-each select="*[not(@TITLE) and name() != 'XMLVersion']"><xsl:call-template name="setting"/></xsl:for-each>
          <xsl:call-template name="buttons"/>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
