<?xml version="1.0" encoding="utf-8"?>
<!-- The tab strip of the settings screen: one tab per settings group the device lists, titled by
     the group's STRING; groups without a page of their own have no tab. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes" doctype-system="about:legacy-compat"/>
  <xsl:template match="/Headers">
    <html>
      <head><meta charset="utf-8"/><title>Device Settings</title><link rel="stylesheet" href="settings.css"/></head>
      <body data-screen="Header">
        <ul id="tabs">
          <xsl:for-each select="*">
            <xsl:variable name="page">
              <xsl:choose>
                <xsl:when test="name() = 'MachineSetup' or name() = 'Setting'">MachineSettings</xsl:when>
                <xsl:when test="name() = 'PaperSetup' or name() = 'PaperOption'">PaperSettings</xsl:when>
                <xsl:when test="name() = 'Layout'">LayoutSettings</xsl:when>
                <xsl:when test="name() = 'Graphic'">GraphicSettings</xsl:when>
                <xsl:when test="name() = 'SoundSetup'">SoundSettings</xsl:when>
                <xsl:when test="name() = 'Scan'">ScanSettings</xsl:when>
                <xsl:when test="name() = 'InvoiceCopy'">invoiceSettings</xsl:when>
                <xsl:when test="name() = 'FaxSetting'">FaxSettings</xsl:when>
                <xsl:when test="name() = 'Network'">NetworkSettings</xsl:when>
                <xsl:when test="name() = 'Information'">PrintInfo</xsl:when>
                <xsl:when test="name() = 'Copy'">CopySettings</xsl:when>
                <xsl:when test="name() = 'Eco'">EcoSettings</xsl:when>
                <xsl:when test="name() = 'Emulation'">EmulationSettings</xsl:when>
                <xsl:when test="name() = 'Directory'">AddressBook</xsl:when>
              </xsl:choose>
            </xsl:variable>
            <xsl:if test="string($page) != ''">
              <li data-tab="{$page}">
                <xsl:choose>
                  <xsl:when test="string(@STRING) != ''"><xsl:value-of select="@STRING"/></xsl:when>
                  <xsl:when test="name() = 'Directory'">Address Book</xsl:when>
                  <xsl:otherwise><xsl:value-of select="name()"/></xsl:otherwise>
                </xsl:choose>
              </li>
            </xsl:if>
          </xsl:for-each>
        </ul>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
