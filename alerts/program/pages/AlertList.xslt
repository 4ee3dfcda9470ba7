<?xml version="1.0" encoding="utf-8"?>
<!-- The alert list: each device with open alerts by its own name (its model's when it has none),
     its model and address (two of one model told apart) and the alerts it reports (or that it does
     not answer); while the devices are read it says so; the list scrolls when it is taller than
     the window. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8"/>
  <xsl:template match="/AlertList">
    <html>
      <head>
        <meta name="qvr-ctrl-keys" content="none"/>
        <title>Alert List</title>
        <link rel="stylesheet" href="alertwindow.css"/>
        <script src="alertlist.js"></script>
      </head>
      <body class="list">
        <h1>Alert List</h1>
        <div id="devices">
          <xsl:for-each select="sortedlist/device">
            <div class="device" data-name="{@name}" data-model="{@model}" data-isusb="{@isUSB}"
                 data-portname="{@portname}">
              <h2 class="name">
                <xsl:choose>
                  <xsl:when test="string(@printer) != ''"><xsl:value-of select="@printer"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
                </xsl:choose>
              </h2>
              <p class="model"><xsl:value-of select="@model"/></p>
              <p class="where">
                <span class="address"><xsl:value-of select="@portname"/></span>
              </p>
              <ul>
                <xsl:for-each select="info">
                  <li class="{@type}"><xsl:value-of select="@status"/></li>
                </xsl:for-each>
              </ul>
              <p class="actions">
                <button class="troubleshoot" hidden="hidden">Trouble-shooting</button>
                <button class="order" hidden="hidden">Order Supplies</button>
              </p>
            </div>
          </xsl:for-each>
          <xsl:choose>
            <xsl:when test="sortedlist/@reading = '1'"><p id="reading">Reading the devices...</p></xsl:when>
            <xsl:when test="not(sortedlist/device)"><p id="empty">No alerts</p></xsl:when>
          </xsl:choose>
        </div>
        <p id="buttons"><button id="alertsettings">Alert Settings</button> <button id="close">Close</button></p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
