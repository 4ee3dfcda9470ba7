<?xml version="1.0" encoding="utf-8"?>
<!-- The supplies screen: the answering devices in the order asked, each by its saved name and
     address, and for the chosen one its picture, its toners with their levels and the link for
     ordering them. Each listed device carries its attributes, which the page hands back when it is
     chosen. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8"/>
  <xsl:template match="/OrderSuplies">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title>^[oem.properties.ordersupplies_title]^</title>
        <link rel="stylesheet" href="ordersupplies.css"/>
        <script src="ordersupplies.js"></script>
      </head>
      <body style="width: 560px; height: 380px">
        <div id="content">
          <div id="devices">
            <h2 data-loc="Printers">Printers</h2>
            <select id="devicelist" size="8">
              <xsl:for-each select="sortedlist/item">
                <option>
                  <xsl:if test="position() = 1"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
                  <xsl:for-each select="@*">
                    <xsl:attribute name="{concat('data-', name())}"><xsl:value-of select="."/></xsl:attribute>
                  </xsl:for-each>
                  <xsl:value-of select="@savedname"/>
                  <xsl:if test="@address != ''"> – <xsl:value-of select="@address"/></xsl:if>
                  <xsl:if test="@answering = '0'"> (not answering)</xsl:if>
                </option>
              </xsl:for-each>
            </select>
            <xsl:if test="not(sortedlist/item[not(@answering = '0')])">
              <p id="nodevice" data-loc="No printer answers.">No printer answers.</p>
            </xsl:if>
            <div id="sort">
              <button id="sortname" type="button" data-loc="By name">By name</button>
              <button id="sorttoner" type="button" data-loc="Emptiest toner first">Emptiest toner first</button>
            </div>
          </div>
          <div id="selected">
            <img id="picture" alt="" data-path="{image/@src}"/>
            <table id="toners">
              <xsl:for-each select="TonerInfo/*">
                <xsl:sort select="@sort" data-type="number" order="descending"/>
                <tr class="toner" data-colour="{@name}">
                  <th data-loc="{@name}"><xsl:value-of select="@name"/></th>
                  <td class="id"><xsl:value-of select="@id"/></td>
                  <td class="gauge"><span class="bar" data-level="{@level}"></span></td>
                  <td class="level"><xsl:value-of select="@level"/></td>
                </tr>
              </xsl:for-each>
            </table>
            <a id="order" target="_blank" rel="noopener noreferrer" data-link="{Order/@value}"
               data-loc="Order supplies">Order supplies</a>
            <xsl:if test="Order/@unreadable = '1'">
              <p id="unreadable" data-loc="The supplies of this printer cannot be read now, so there is no order link for it.">The supplies of this printer cannot be read now, so there is no order link for it.</p>
            </xsl:if>
          </div>
        </div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
