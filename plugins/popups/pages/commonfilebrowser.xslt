<?xml version="1.0" encoding="utf-8"?>
<!-- The file-browser popup of a "filebrowser" page document: a path typed or found through the
     system file dialog, handed back to the opener with the main button. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" doctype-system="about:legacy-compat"/>
  <xsl:template match="/filebrowser">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title><xsl:value-of select="title"/></title>
        <link rel="stylesheet" href="popups.css"/>
        <script src="popups.js"></script>
        <script src="commonfilebrowser.js"></script>
      </head>
      <body id="filebrowser" data-popup="qvrfilebrowser" data-filter="{filter}" data-issaveas="{issaveas}"
            data-defaultext="{defaultext}">
        <main>
          <h1 id="title"><xsl:value-of select="title"/></h1>
          <label for="path" id="ctrl1txt"><xsl:value-of select="ctrl1txt"/></label>
          <div class="path">
            <input type="text" id="path" maxlength="259" value="{filename}"/>
            <button id="browse" data-text="Browse...">Browse...</button>
          </div>
          <div class="buttons">
            <button id="open"><xsl:value-of select="mainbtntxt"/></button>
            <button id="cancel" data-text="Cancel">Cancel</button>
          </div>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
