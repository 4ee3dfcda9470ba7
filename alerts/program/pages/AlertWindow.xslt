<?xml version="1.0" encoding="utf-8"?>
<!-- The alert window of one device: its name, address, model, the alert of its level with the
     device's picture and the level's icon, the four toner levels and the buttons. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8"/>
  <xsl:template match="/AlertWindow">
    <xsl:variable name="p" select="printer"/>
    <xsl:variable name="level" select="$p/*[self::warning or self::error or self::information][1]"/>
    <html>
      <head>
        <meta name="qvr-ctrl-keys" content="none"/>
        <title><xsl:value-of select="$p/@title"/></title>
        <link rel="stylesheet" href="alertwindow.css"/>
        <script src="alertwindow.js"></script>
      </head>
      <body class="{name($level)}">
        <h1 id="printer"><xsl:value-of select="$p/@name"/></h1>
        <p id="where">
          <xsl:value-of select="$p/@model"/>
          <xsl:if test="string($p/@ip) != ''"> (<xsl:value-of select="$p/@ip"/>)</xsl:if>
          <xsl:if test="string($p/@port) != ''"> (<xsl:value-of select="$p/@port"/>)</xsl:if>
        </p>
        <div id="alert">
          <xsl:if test="string($level/info/image/@img2) != ''">
            <img id="icon" src="{$level/info/image/@img2}" alt=""/>
          </xsl:if>
          <span id="status"><xsl:value-of select="$level/info/@name"/></span>
        </div>
        <xsl:if test="string($level/info/image/@img1) != ''">
          <img id="picture" src="{$level/info/image/@img1}" alt=""/>
        </xsl:if>
        <table id="toner">
          <xsl:for-each select="$level/info/toner/@black | $level/info/toner/@cyan | $level/info/toner/@magenta | $level/info/toner/@yellow">
            <tr class="{name()}">
              <td><xsl:value-of select="name()"/></td>
              <td><xsl:if test="number(.) = number(.)"><meter min="0" max="100" value="{.}"><xsl:value-of select="."/></meter></xsl:if></td>
              <td class="value"><xsl:value-of select="."/></td>
            </tr>
          </xsl:for-each>
        </table>
        <p id="buttons">
          <xsl:if test="$level/info/buttons/@ok">
            <button id="ButtonOK"><xsl:value-of select="$level/info/buttons/@ok"/></button>
          </xsl:if>
          <button id="ButtonTroubleShoot">Trouble-shooting</button>
          <xsl:if test="name($level) = 'warning'">
            <button id="ButtonOrderSupply">Order Supplies</button>
          </xsl:if>
          <button id="ButtonCancel">Close</button>
        </p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
