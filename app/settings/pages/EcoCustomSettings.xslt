<?xml version="1.0" encoding="utf-8"?>
<!-- The custom eco popup: the eco simulator's groups; OK keeps the values for the next save,
     Reset shows the device's values again, Escape cancels. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/EcoCustomSettings">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="EcoSettings" data-prefix="CUSTOM.">
        <main>
          <xsl:for-each select="*[not(@TITLE) and name() != 'XMLVersion' and *]">
            <fieldset data-group="{name()}">
              <legend><xsl:value-of select="name()"/></legend>
              <xsl:for-each select="*[not(@TITLE)]"><xsl:call-template name="setting"/></xsl:for-each>
            </fieldset>
          </xsl:for-each>
          <div class="buttons">
            <button id="ok" data-action="custom-save">OK</button>
            <button id="cancel" data-event="CUSTOM.ONCANCEL" data-escape="1">Cancel</button>
            <button id="reset" data-action="custom-reset">Reset</button>
          </div>
          <div id="status"></div>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
