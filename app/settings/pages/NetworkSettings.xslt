<?xml version="1.0" encoding="utf-8"?>
<!-- The network settings page: one row per setting of each network group, the wireless setup when
     the device offers it, and the address check before a save. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/Network">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="NetworkSettings" data-group="Network">
        <script src="network.js"></script>
        <xsl:call-template name="tabs"/>
        <main>
          <xsl:for-each select="*[name() != 'XMLVersion' and name() != 'WirelessSetting' and name() != 'dependency']">
            <fieldset data-subgroup="{name()}">
              <legend>
                <xsl:choose>
                  <xsl:when test="@STRING"><xsl:value-of select="@STRING"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="name()"/></xsl:otherwise>
                </xsl:choose>
              </legend>
              <xsl:for-each select="*"><xsl:call-template name="setting"/></xsl:for-each>
            </fieldset>
          </xsl:for-each>
          <xsl:if test="WirelessSetting">
            <div class="buttons">
              <button id="wireless" data-event="LAUNCH_WIRELESS">
                <xsl:choose>
                  <xsl:when test="WirelessSetting/@STRING"><xsl:value-of select="WirelessSetting/@STRING"/></xsl:when>
                  <xsl:otherwise>Wireless Setup</xsl:otherwise>
                </xsl:choose>
              </button>
            </div>
          </xsl:if>
          <xsl:call-template name="buttons"/>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
