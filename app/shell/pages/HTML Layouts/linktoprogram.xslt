<?xml version="1.0" encoding="utf-8"?>
<!-- The link-to-program page: title, text and, when the screen has actions, the button that runs them. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes" doctype-system="about:legacy-compat"/>
  <xsl:template match="/linktoprogram">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title><xsl:value-of select="title"/></title>
        <link rel="stylesheet" href="screen.css"/>
        <script src="linktoprogram.js"></script>
      </head>
      <body id="linktoprogram">
        <h1 id="title"><xsl:value-of select="title"/></h1>
        <p id="content"><xsl:value-of select="content"/></p>
        <xsl:if test="linkbtn">
          <button type="button" id="linkbtn"><xsl:value-of select="linkbtn"/></button>
        </xsl:if>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
