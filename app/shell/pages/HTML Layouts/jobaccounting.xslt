<?xml version="1.0" encoding="utf-8"?>
<!-- The job accounting page: the log-in fields and, per function, the allowed and remaining quota. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes" doctype-system="about:legacy-compat"/>
  <xsl:template match="/JOBACCOUNTING">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title>Job Accounting</title>
        <link rel="stylesheet" href="screen.css"/>
        <script src="jobaccounting.js"></script>
      </head>
      <body id="jobaccounting">
        <form id="login">
          <label><xsl:value-of select="USERID/@STRING"/>
            <input type="text" id="userid" maxlength="32" value="{USERID/@CURRENT}"/></label>
          <label><xsl:value-of select="PASSWORD/@STRING"/>
            <input type="password" id="password" maxlength="32" value=""/></label>
          <button type="submit" id="getquota">Get Quota</button>
        </form>
        <table id="quota">
          <thead><tr><th>Function</th><th>Allowed</th><th>Remaining</th></tr></thead>
          <tbody>
            <xsl:for-each select="QUOTA/TABLE/ROWS/ROW">
              <tr class="row">
                <td class="mode"><xsl:value-of select="@Mode"/></td>
                <td class="aquota"><xsl:value-of select="@AQuota"/></td>
                <td class="rquota"><xsl:value-of select="@RQuota"/></td>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
