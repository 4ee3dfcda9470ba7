<?xml version="1.0" encoding="utf-8"?>
<!-- The summary: one row per known device. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes" doctype-system="about:legacy-compat"/>
  <xsl:template match="/summary">
    <html>
      <head>
        <meta charset="utf-8"/>
        <!-- The popup takes the size the page declares. -->
        <meta name="qvr-window-size" content="860x360"/>
        <title>Summary</title>
        <link rel="stylesheet" href="DetailedInfo.css"/>
        <script src="SummaryInfo.js"></script>
      </head>
      <body id="summary">
        <table id="devices">
          <thead>
            <tr><th>Model</th><th>Port</th><th>Status</th><th>Alerts</th><th>E-mail Alerts</th>
              <th>Scan to PC</th><th>Fax to PC</th><th>Screen Print</th></tr>
          </thead>
          <tbody>
            <xsl:for-each select="device">
              <tr class="device" data-statustype="{@statustype}">
                <td><xsl:value-of select="@model"/></td>
                <td><xsl:value-of select="@port"/></td>
                <td><xsl:value-of select="@status"/></td>
                <td><xsl:value-of select="@alert"/></td>
                <td><xsl:value-of select="@emailalert"/></td>
                <td><xsl:value-of select="@pcscan"/></td>
                <td><xsl:value-of select="@rador"/></td>
                <td><xsl:value-of select="@screenprint"/></td>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
        <p class="buttons"><button id="close" type="button">Close</button></p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
