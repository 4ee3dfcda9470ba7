<?xml version="1.0" encoding="utf-8"?>
<!-- The print-information page: one print button per list the device can print about itself. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/PrintInfo">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="PrintInfo" data-group="">
        <xsl:call-template name="tabs"/>
        <main>
          <ul id="lists">
            <xsl:for-each select="*[name() != 'XMLVersion']">
              <li>
                <button id="print-{name()}" data-event="PRINT" data-data="{name()}">
                  <xsl:choose>
                    <xsl:when test="@STRING"><xsl:value-of select="@STRING"/></xsl:when>
                    <xsl:otherwise><xsl:value-of select="name()"/></xsl:otherwise>
                  </xsl:choose>
                </button>
              </li>
            </xsl:for-each>
          </ul>
          <div id="status"></div>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
