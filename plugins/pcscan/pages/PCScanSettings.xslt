<?xml version="1.0" encoding="utf-8"?>
<!-- The scan-to-PC settings screen of a "pcscansettings" page document: the device's scan profiles
     with the selected one's settings, this PC's activation on the device with its user, and the
     scanner's status line. pcscansettings.js sends the page's events. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" doctype-system="about:legacy-compat"/>
  <xsl:template match="/pcscansettings">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title>Scan to PC Settings</title>
        <link rel="stylesheet" href="pcscansettings.css"/>
        <script src="pcscansettings.js"></script>
      </head>
      <body id="pcscansettings" data-selected="{selected/@name}" data-panel="{DeviceUIType/@Value}">
        <section id="activation">
          <label>
            <input type="checkbox" id="scanactivation">
              <xsl:if test="scanactivation = '1'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
            </input>
            <span>Activate Scan to PC</span>
          </label>
          <xsl:if test="scanactcred">
            <p id="scanuser"><span>User ID: </span><span id="userid"><xsl:value-of select="scanactcred"/></span></p>
          </xsl:if>
          <p id="statusline"><span>Scanner status: </span><span id="status"></span></p>
        </section>
        <section id="profilelist">
          <h2>Profiles</h2>
          <select id="profiles" size="8">
            <xsl:for-each select="profiles/profile">
              <option value="{@name}">
                <xsl:if test="@name = /pcscansettings/selected/@name">
                  <xsl:attribute name="selected">selected</xsl:attribute>
                </xsl:if>
                <xsl:value-of select="@displayname"/>
              </option>
            </xsl:for-each>
          </select>
          <p><button id="add">Add...</button> <input type="text" id="newname" maxlength="64"/>
            <button id="rename">Rename</button> <button id="watermark">Watermark...</button>
            <button id="savelocation">Save Location...</button></p>
        </section>
        <section id="details">
          <xsl:for-each select="profiles/profile[@name = /pcscansettings/selected/@name]/basic">
            <table>
              <tr><th><xsl:value-of select="imagetype/@LABEL"/></th><td id="imagetype" data-id="{imagetype}">
                <xsl:call-template name="label">
                  <xsl:with-param name="id" select="string(imagetype)"/>
                  <xsl:with-param name="items" select="/pcscansettings/imagetypes/imagetype"/>
                </xsl:call-template></td></tr>
              <tr><th><xsl:value-of select="resolution/@LABEL"/></th><td id="resolution" data-id="{resolution}">
                <xsl:call-template name="label">
                  <xsl:with-param name="id" select="string(resolution)"/>
                  <xsl:with-param name="items" select="/pcscansettings/resolutions/resolution"/>
                </xsl:call-template></td></tr>
              <tr><th><xsl:value-of select="scansize/@LABEL"/></th><td id="scansize" data-id="{scansize/type}">
                <xsl:call-template name="label">
                  <xsl:with-param name="id" select="string(scansize/type)"/>
                  <xsl:with-param name="items" select="/pcscansettings/scansizes/scansize"/>
                </xsl:call-template></td></tr>
              <tr><th><xsl:value-of select="saveto/@LABEL"/></th><td id="saveto"><xsl:value-of select="saveto"/></td></tr>
              <tr><th><xsl:value-of select="format/@LABEL"/></th><td id="format" data-id="{format/selectedtype}">
                <xsl:call-template name="label">
                  <xsl:with-param name="id" select="string(format/selectedtype)"/>
                  <xsl:with-param name="items" select="/pcscansettings/imageformattypes/type"/>
                </xsl:call-template></td></tr>
              <tr><th>Opens with</th><td id="defaultapp" data-format="{format/selectedtype}"></td></tr>
            </table>
          </xsl:for-each>
        </section>
      </body>
    </html>
  </xsl:template>

  <!-- A setting's text as the device labels it among the page document's option items; the id
       itself when no item has it. -->
  <xsl:template name="label">
    <xsl:param name="id"/>
    <xsl:param name="items"/>
    <xsl:variable name="item" select="$items[@id = $id]"/>
    <xsl:choose>
      <xsl:when test="$item and normalize-space($item[1]) != ''"><xsl:value-of select="normalize-space($item[1])"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$id"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
