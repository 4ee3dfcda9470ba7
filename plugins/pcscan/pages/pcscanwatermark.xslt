<?xml version="1.0" encoding="utf-8"?>
<!-- The watermark dialog of a "watermarkinfo" page document: its kind (text or picture), the
     watermark texts with their font, size, style, shade and angle, first page only, its colour and its
     picture. pcscanwatermark.js sends the dialog's events. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" doctype-system="about:legacy-compat"/>
  <xsl:template match="/watermarkinfo">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title>Watermark</title>
        <link rel="stylesheet" href="pcscansettings.css"/>
        <script src="pcscanwatermark.js"></script>
      </head>
      <body id="pcscanwatermark" data-type="{watermark/type}">
        <p>
          <label><input type="radio" name="kind" id="kind-text" value="text">
            <xsl:if test="watermark/type != 'image'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
          </input>Text</label>
          <label><input type="radio" name="kind" id="kind-image" value="image">
            <xsl:if test="watermark/type = 'image'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
          </input>Picture</label>
        </p>
        <p>
          <select id="texts">
            <xsl:for-each select="watermark/info/texts/text[. != '']">
              <option value="{.}">
                <xsl:if test=". = ../selected"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
                <xsl:value-of select="."/>
              </option>
            </xsl:for-each>
          </select>
          <input type="text" id="newtext" maxlength="64"/>
          <button id="add">Add</button> <button id="delete">Delete</button>
        </p>
        <p>
          <label>Font <select id="font"><xsl:for-each select="fonts/font">
            <option value="{.}"><xsl:if test=". = /watermarkinfo/watermark/info/font"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if><xsl:value-of select="."/></option>
          </xsl:for-each></select></label>
          <label>Size <select id="size"><xsl:for-each select="sizes/size">
            <option value="{.}"><xsl:if test=". = /watermarkinfo/watermark/info/size"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if><xsl:value-of select="."/></option>
          </xsl:for-each></select></label>
          <label>Style <select id="style"><xsl:for-each select="styles/style">
            <option value="{@id}"><xsl:if test=". = /watermarkinfo/watermark/info/style"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if><xsl:value-of select="."/></option>
          </xsl:for-each></select></label>
          <label>Shade <select id="shade"><xsl:for-each select="shades/shade">
            <option value="{.}"><xsl:if test=". = /watermarkinfo/watermark/info/shade"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if><xsl:value-of select="."/></option>
          </xsl:for-each></select></label>
        </p>
        <p>
          <label>Angle <select id="angletype"><xsl:for-each select="angles/angle">
            <option value="{@id}"><xsl:if test=". = /watermarkinfo/watermark/info/angle/type"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if><xsl:value-of select="."/></option>
          </xsl:for-each></select></label>
          <xsl:for-each select="watermark/info/angle/angleamount">
            <input type="number" id="angleamount" value="{../amount}" min="{@MIN}" max="{@MAX}" step="{@STEP}"/>
          </xsl:for-each>
          <label><input type="checkbox" id="firstpageonly">
            <xsl:if test="watermark/info/firstpageonly = '1'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
            <xsl:if test="watermark/info/firstpageonly/@disable = 'true'"><xsl:attribute name="disabled">disabled</xsl:attribute></xsl:if>
          </input>First page only</label>
        </p>
        <p>
          <span id="swatch"></span>
          <button id="color" data-color="{watermark/info/color}">Colour...</button>
          <label>Picture <input type="text" id="imagefile" readonly="readonly" size="40" value="{watermark/info/imagefile}"/></label>
          <button id="image">Browse...</button>
        </p>
        <p>
          <button id="save"><xsl:if test="savebuttondisabled = 'true'"><xsl:attribute name="disabled">disabled</xsl:attribute></xsl:if>OK</button>
          <button id="cancel">Cancel</button>
        </p>
        <template id="state"><xsl:copy-of select="watermark"/></template>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
