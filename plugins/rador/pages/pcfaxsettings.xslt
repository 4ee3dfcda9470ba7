<?xml version="1.0" encoding="utf-8"?>
<!-- The "Fax to PC" screen of a "RaDorSettings" page document: receiving on this computer, how
     received faxes are saved, printing, what happens when a fax arrives, and the device's fax
     status. Each element's CURRENT value is the choice shown; its children are the options, each
     labelled by its STRING. pcfaxsettings.js sends the choices back as the same document. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" doctype-system="about:legacy-compat"/>

  <!-- The options of an element as a list, its CURRENT one selected. -->
  <xsl:template name="options">
    <xsl:param name="of"/>
    <xsl:for-each select="$of/*">
      <option value="{local-name()}">
        <xsl:if test="local-name() = $of/@CURRENT"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
        <xsl:value-of select="@STRING"/>
      </option>
    </xsl:for-each>
  </xsl:template>

  <!-- One radio button of an element's option. -->
  <xsl:template name="radio">
    <xsl:param name="of"/>
    <xsl:param name="value"/>
    <xsl:param name="id"/>
    <label>
      <input type="radio" name="{local-name($of)}" id="{$id}" value="{$value}">
        <xsl:if test="$of/@CURRENT = $value"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
      </input>
      <span><xsl:value-of select="$of/*[local-name() = $value]/@STRING"/></span>
    </label>
  </xsl:template>

  <xsl:template match="/RaDorSettings">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title><xsl:value-of select="@STRING"/></title>
        <link rel="stylesheet" href="pcfaxsettings.css"/>
        <script src="pcfaxsettings.js"></script>
      </head>
      <body id="pcfaxsettings">
        <h1><xsl:value-of select="@STRING"/></h1>
        <fieldset id="receiving">
          <legend><xsl:value-of select="ReceivingInfo/@STRING"/></legend>
          <xsl:call-template name="radio">
            <xsl:with-param name="of" select="ReceivingInfo"/>
            <xsl:with-param name="value" select="'ReceivingInfo_Enable'"/>
            <xsl:with-param name="id" select="'receiving-on'"/>
          </xsl:call-template>
          <xsl:call-template name="radio">
            <xsl:with-param name="of" select="ReceivingInfo"/>
            <xsl:with-param name="value" select="'ReceivingInfo_Disable'"/>
            <xsl:with-param name="id" select="'receiving-off'"/>
          </xsl:call-template>
        </fieldset>
        <fieldset id="saving">
          <label><span><xsl:value-of select="ImageType/@STRING"/></span>
            <select id="imagetype">
              <xsl:call-template name="options"><xsl:with-param name="of" select="ImageType"/></xsl:call-template>
            </select>
            <span id="defaultapp"></span>
          </label>
          <label><span><xsl:value-of select="SaveLocation/@STRING"/></span>
            <input type="text" id="savelocation" value="{SaveLocation/@CURRENT}"/>
            <button id="browse" data-title="{SaveLocation/@STRING}">...</button>
          </label>
          <label><span><xsl:value-of select="Prefix/@STRING"/></span>
            <input type="text" id="prefix" maxlength="64" value="{Prefix/@CURRENT}"/>
          </label>
          <label><span><xsl:value-of select="FileNameFormat/@STRING"/></span>
            <select id="nameformat">
              <xsl:call-template name="options"><xsl:with-param name="of" select="FileNameFormat"/></xsl:call-template>
            </select>
          </label>
        </fieldset>
        <xsl:if test="PrintReceivedFax/@SHOW = 'True'">
          <fieldset id="printing">
            <legend><xsl:value-of select="PrintReceivedFax/@STRING"/></legend>
            <xsl:call-template name="radio">
              <xsl:with-param name="of" select="PrintReceivedFax"/>
              <xsl:with-param name="value" select="'PrintReceivedFax_On'"/>
              <xsl:with-param name="id" select="'print-on'"/>
            </xsl:call-template>
            <xsl:call-template name="radio">
              <xsl:with-param name="of" select="PrintReceivedFax"/>
              <xsl:with-param name="value" select="'PrintReceivedFax_Off'"/>
              <xsl:with-param name="id" select="'print-off'"/>
            </xsl:call-template>
          </fieldset>
        </xsl:if>
        <fieldset id="action">
          <legend><xsl:value-of select="ActionAfterFaxReceive/@STRING"/></legend>
          <xsl:call-template name="radio">
            <xsl:with-param name="of" select="ActionAfterFaxReceive"/>
            <xsl:with-param name="value" select="'Action_Notify'"/>
            <xsl:with-param name="id" select="'action-notify'"/>
          </xsl:call-template>
          <xsl:call-template name="radio">
            <xsl:with-param name="of" select="ActionAfterFaxReceive"/>
            <xsl:with-param name="value" select="'Action_OpenWith'"/>
            <xsl:with-param name="id" select="'action-openwith'"/>
          </xsl:call-template>
          <select id="openwith">
            <xsl:call-template name="options">
              <xsl:with-param name="of" select="ActionAfterFaxReceive/Action_OpenWith/OpenWith_Option"/>
            </xsl:call-template>
          </select>
          <button id="applications">...</button>
          <xsl:call-template name="radio">
            <xsl:with-param name="of" select="ActionAfterFaxReceive"/>
            <xsl:with-param name="value" select="'Action_None'"/>
            <xsl:with-param name="id" select="'action-none'"/>
          </xsl:call-template>
        </fieldset>
        <p id="statusline"><span data-text="Status:">Status:</span><xsl:text> </xsl:text><span id="status"></span>
          <xsl:text> </xsl:text><button id="refresh" data-text="Refresh">Refresh</button></p>
        <div class="buttons main">
          <button id="default" data-text="Default">Default</button>
          <button id="save" data-text="Save">Save</button>
        </div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
