<?xml version="1.0" encoding="utf-8"?>
<!-- A solution settings page: a tab per settings group of the device's solution document, the
     group's title and one row per setting. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/*">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title><xsl:value-of select="Title"/></title>
        <link rel="stylesheet" href="settings.css"/>
        <script src="dependency.js"></script>
        <script src="settings.js"></script>
      </head>
      <body data-page="{name()}" data-group="{name()}" data-manager="{PageManager}" data-wrapper="SolutionSettings">
        <ul id="tabs">
          <xsl:for-each select="Headers/*">
            <li data-tab="{name()}"><xsl:value-of select="@STRING"/></li>
          </xsl:for-each>
        </ul>
        <main>
          <h1 id="title"><xsl:value-of select="Title"/></h1>
          <xsl:for-each select="Settings/*[not(@TITLE) and name() != 'XMLVersion' and name() != 'dependency']">
            <xsl:call-template name="setting"/>
          </xsl:for-each>
          <xsl:call-template name="buttons"/>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
