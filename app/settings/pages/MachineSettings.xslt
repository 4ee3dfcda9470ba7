<?xml version="1.0" encoding="utf-8"?>
<!-- The machine settings page: its settings, then the titled dependency entries as notes; times
     show with the page's AM and PM labels. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/MachineSettings">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="MachineSettings" data-group="MachineSetup" data-am="{AM/@STRING}" data-pm="{PM/@STRING}">
        <xsl:call-template name="tabs"/>
        <main>
          <xsl:for-each select="*[not(@TITLE) and name() != 'XMLVersion' and name() != 'AM' and name() != 'PM']">
            <xsl:call-template name="setting"/>
          </xsl:for-each>
          <xsl:if test="*[@TITLE]">
            <ul id="titled">
              <xsl:for-each select="*[@TITLE]"><li data-entry="{name()}"><xsl:value-of select="@TITLE"/></li></xsl:for-each>
            </ul>
          </xsl:if>
          <xsl:call-template name="buttons"/>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
