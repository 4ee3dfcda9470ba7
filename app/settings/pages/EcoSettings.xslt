<?xml version="1.0" encoding="utf-8"?>
<!-- The eco settings page with the button of its custom popup. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/EcoSettings">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="EcoSettings" data-group="Eco">
        <xsl:call-template name="tabs"/>
        <main>
          <xsl:for-each select="*[name() != 'XMLVersion' and name() != 'EcoSimulator']"><xsl:call-template name="setting"/></xsl:for-each>
          <xsl:if test="EcoSimulator">
            <div class="buttons"><button id="custom" data-event="EDIT_CLICK" data-keeps="TRUE">Custom settings...</button></div>
          </xsl:if>
          <xsl:call-template name="buttons"/>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
