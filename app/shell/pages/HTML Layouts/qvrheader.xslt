<?xml version="1.0" encoding="utf-8"?>
<!-- The header page: the product's name, the tab bar of the tabs the program lists, and the links beside it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes" doctype-system="about:legacy-compat"/>
  <xsl:template match="/mastertabs">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title>Header</title>
        <link rel="stylesheet" href="header.css"/>
        <script src="header.js"></script>
      </head>
      <body id="header">
        <!-- The product's name at the left, above the tabs. -->
        <div id="product">Calder Wexley</div>
        <ul id="tabs" role="tablist">
          <xsl:for-each select="tab">
            <li role="tab" class="tab" data-tab="{@id}" id="tab{@id}" tabindex="0">
              <xsl:value-of select="@name"/>
            </li>
          </xsl:for-each>
        </ul>
        <!-- The links beside the tabs; help opens the program's help page. -->
        <ul id="links">
          <li><a href="#" data-link="summary">Summary</a></li>
          <li><a href="#" data-link="pref">Preferences</a></li>
          <li><a href="#" data-link="about">About</a></li>
          <li><a href="#" data-link="switch">Home View</a></li>
          <li><a href="#" data-link="help">Help</a></li>
        </ul>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
