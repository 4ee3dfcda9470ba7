<?xml version="1.0" encoding="utf-8"?>
<!-- The no-information page: the screen's title and that it has nothing to show. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes" doctype-system="about:legacy-compat"/>
  <xsl:template match="/noinformation">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title><xsl:value-of select="title"/></title>
        <link rel="stylesheet" href="screen.css"/>
      </head>
      <body id="noinformation">
        <h1 id="title"><xsl:value-of select="title"/></h1>
        <p id="message">No information is available.</p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
