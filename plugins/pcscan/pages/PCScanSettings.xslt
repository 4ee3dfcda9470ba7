<?xml version="1.0" encoding="utf-8"?>
<!-- The scan-to-PC settings screen of a "pcscansettings" page document: the device's scan profiles
     with the selected one's settings to change, save, reset, delete and reorder, this PC's
     activation on the device with its user, and the scanner's status line. pcscansettings.js sends the page's events. -->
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
            <p id="scanuser"><span>User ID: </span><span id="userid"><xsl:value-of select="scanactcred"/></span>
              <xsl:text> </xsl:text><button id="changeuser">Change...</button></p>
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
            <button id="rename">Rename</button>
            <span id="langhint" hidden="hidden">The device does not take names in this keyboard's language.</span> <button id="watermark">Watermark...</button>
            <button id="savelocation">Save Location...</button></p>
        </section>
        <section id="details" data-tab="{tab/@name}">
          <nav id="tabs"><button id="tab-basic" data-tab="basic">Basic</button>
            <xsl:if test="not(HideImageTab/@Value = 'TRUE')">
              <xsl:text> </xsl:text><button id="tab-image" data-tab="image">Image</button>
            </xsl:if></nav>
          <xsl:for-each select="profiles/profile[@name = /pcscansettings/selected/@name]/basic">
            <table id="basic" class="tab">
              <tr><th><label for="imagetype"><xsl:value-of select="imagetype/@LABEL"/></label></th><td>
                <xsl:call-template name="choice">
                  <xsl:with-param name="id" select="'imagetype'"/>
                  <xsl:with-param name="value" select="string(imagetype)"/>
                  <xsl:with-param name="items" select="/pcscansettings/imagetypes/imagetype"/>
                </xsl:call-template></td></tr>
              <tr><th><label for="resolution"><xsl:value-of select="resolution/@LABEL"/></label></th><td>
                <xsl:call-template name="choice">
                  <xsl:with-param name="id" select="'resolution'"/>
                  <xsl:with-param name="value" select="string(resolution)"/>
                  <xsl:with-param name="items" select="/pcscansettings/resolutions/resolution"/>
                </xsl:call-template></td></tr>
              <tr><th><label for="scansize"><xsl:value-of select="scansize/@LABEL"/></label></th><td>
                <xsl:call-template name="choice">
                  <xsl:with-param name="id" select="'scansize'"/>
                  <xsl:with-param name="value" select="string(scansize/type)"/>
                  <xsl:with-param name="items" select="/pcscansettings/scansizes/scansize"/>
                </xsl:call-template></td></tr>
              <tr><th><label for="saveto"><xsl:value-of select="saveto/@LABEL"/></label></th><td>
                <input type="text" id="saveto" value="{saveto}" size="40"/>
                <xsl:text> </xsl:text><button id="browse">Browse...</button></td></tr>
              <tr><th><label for="format"><xsl:value-of select="format/@LABEL"/></label></th><td>
                <xsl:call-template name="choice">
                  <xsl:with-param name="id" select="'format'"/>
                  <xsl:with-param name="value" select="string(format/selectedtype)"/>
                  <xsl:with-param name="items" select="/pcscansettings/imageformattypes/type"/>
                </xsl:call-template>
                <xsl:text> </xsl:text><button id="formatoption">Options...</button>
                <xsl:text> </xsl:text><span id="ocrformat" hidden="hidden">OCR</span></td></tr>
              <tr><th>Opens with</th><td id="defaultapp" data-format="{format/selectedtype}"></td></tr>
              <tr><th><label for="application">Send to application</label></th><td>
                <select id="application" data-current="{actionaftersaving/application}"></select>
                <xsl:text> </xsl:text><button id="appdetail">Applications...</button></td></tr>
            </table>
          </xsl:for-each>
          <xsl:if test="not(HideImageTab/@Value = 'TRUE')">
            <xsl:for-each select="profiles/profile[@name = /pcscansettings/selected/@name]/imagesetup">
              <div id="image" class="tab" hidden="hidden">
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'descreen'"/><xsl:with-param name="label" select="'Descreen'"/>
                  <xsl:with-param name="path" select="'imagesetup/enhancements/descreen'"/>
                  <xsl:with-param name="value" select="string(enhancements/descreen)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'autoexposure'"/><xsl:with-param name="label" select="'Auto exposure'"/>
                  <xsl:with-param name="path" select="'imagesetup/enhancements/autoexposure'"/>
                  <xsl:with-param name="value" select="string(enhancements/autoexposure)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'autocolorbalance'"/><xsl:with-param name="label" select="'Auto colour balance'"/>
                  <xsl:with-param name="path" select="'imagesetup/enhancements/autocolorbalance'"/>
                  <xsl:with-param name="value" select="string(enhancements/autocolorbalance)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'backgroundremoval'"/><xsl:with-param name="label" select="'Background removal'"/>
                  <xsl:with-param name="path" select="'imagesetup/enhancements/backgroundremoval/enabled'"/>
                  <xsl:with-param name="value" select="string(enhancements/backgroundremoval/enabled)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'autocrop'"/><xsl:with-param name="label" select="'Auto crop'"/>
                  <xsl:with-param name="path" select="'imagesetup/imageadjustment/autocrop'"/>
                  <xsl:with-param name="value" select="string(imageadjustment/autocrop)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'autostraighten'"/><xsl:with-param name="label" select="'Auto straighten'"/>
                  <xsl:with-param name="path" select="'imagesetup/imageadjustment/autostraighten'"/>
                  <xsl:with-param name="value" select="string(imageadjustment/autostraighten)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'autorotation'"/><xsl:with-param name="label" select="'Auto rotation'"/>
                  <xsl:with-param name="path" select="'imagesetup/imageadjustment/autorotation/enabled'"/>
                  <xsl:with-param name="value" select="string(imageadjustment/autorotation/enabled)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'blankpage'"/><xsl:with-param name="label" select="'Blank page detection'"/>
                  <xsl:with-param name="path" select="'imagesetup/imageadjustment/blankpagedetection/enabled'"/>
                  <xsl:with-param name="value" select="string(imageadjustment/blankpagedetection/enabled)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'barcode'"/><xsl:with-param name="label" select="'Barcode separation'"/>
                  <xsl:with-param name="path" select="'imagesetup/imageadjustment/barcodeseparation'"/>
                  <xsl:with-param name="value" select="string(imageadjustment/barcodeseparation)"/>
                </xsl:call-template>
                <xsl:call-template name="flag">
                  <xsl:with-param name="id" select="'watermarkon'"/><xsl:with-param name="label" select="'Watermark'"/>
                  <xsl:with-param name="path" select="'imagesetup/imageadjustment/watermark/enabled'"/>
                  <xsl:with-param name="value" select="string(imageadjustment/watermark/enabled)"/>
                </xsl:call-template>
              </div>
            </xsl:for-each>
          </xsl:if>
          <p id="actions"><button id="save">Save</button> <button id="default">Default</button>
            <button id="delete">Delete</button> <button id="moveup">Move Up</button>
            <button id="movedown">Move Down</button>
            <span id="unsaved" hidden="hidden">Changes are kept once you click Save.</span></p>
        </section>
      </body>
    </html>
  </xsl:template>

  <!-- A drop-down list of a setting: the device's option items by their labels, the profile's value
       chosen; a value the device does not list is kept as an item of its own. -->
  <xsl:template name="choice">
    <xsl:param name="id"/>
    <xsl:param name="value"/>
    <xsl:param name="items"/>
    <select id="{$id}" data-id="{$value}">
      <xsl:for-each select="$items[@id != '']">
        <option value="{@id}">
          <xsl:if test="@id = $value"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
          <xsl:call-template name="label">
            <xsl:with-param name="id" select="string(@id)"/>
            <xsl:with-param name="items" select="$items"/>
          </xsl:call-template>
        </option>
      </xsl:for-each>
      <xsl:if test="not($items[@id = $value])">
        <option value="{$value}" selected="selected"><xsl:value-of select="$value"/></option>
      </xsl:if>
    </select>
  </xsl:template>

  <!-- A check box of a profile's on-or-off setting, with the setting's path in the profile. -->
  <xsl:template name="flag">
    <xsl:param name="id"/>
    <xsl:param name="label"/>
    <xsl:param name="path"/>
    <xsl:param name="value"/>
    <p><label><input type="checkbox" id="{$id}" data-path="{$path}">
      <xsl:if test="$value = '1'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
    </input><xsl:text> </xsl:text><xsl:value-of select="$label"/></label></p>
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
