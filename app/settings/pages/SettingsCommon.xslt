<?xml version="1.0" encoding="utf-8"?>
<!-- What every settings page shares: the tab strip, one row per setting and the buttons. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes" doctype-system="about:legacy-compat"/>

  <!-- Only named templates and the context node cross into the pages' stylesheets. -->
  <xsl:template name="head">
    <head>
      <meta charset="utf-8"/>
      <title>Device Settings</title>
      <link rel="stylesheet" href="settings.css"/>
      <script src="dependency.js"></script>
      <script src="settings.js"></script>
    </head>
  </xsl:template>

  <xsl:template name="tabs">
    <ul id="tabs">
      <li data-tab="CopySettings">Copy</li>
      <li data-tab="EcoSettings">Eco</li>
      <li data-tab="EmulationSettings">Emulation</li>
      <li data-tab="NetworkSettings">Network</li>
    </ul>
  </xsl:template>

  <!-- The context node's setting: a list of its child elements as choices, else a text field. -->
  <xsl:template name="setting">
    <div class="setting">
      <label for="s-{name()}">
        <xsl:choose>
          <xsl:when test="@STRING"><xsl:value-of select="@STRING"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="name()"/></xsl:otherwise>
        </xsl:choose>
      </label>
      <xsl:choose>
        <xsl:when test="*">
          <select id="s-{name()}" data-setting="{name()}" data-current="{@CURRENT}">
            <xsl:call-template name="factory"/>
            <xsl:if test="@READONLY = 'TRUE'"><xsl:attribute name="disabled">disabled</xsl:attribute><xsl:attribute name="data-readonly">TRUE</xsl:attribute></xsl:if>
            <xsl:for-each select="*">
              <option value="{name()}">
                <xsl:if test="name() = ../@CURRENT"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
                <xsl:value-of select="name()"/>
              </option>
            </xsl:for-each>
          </select>
        </xsl:when>
        <xsl:otherwise>
          <input id="s-{name()}" data-setting="{name()}" value="{@CURRENT}" data-current="{@CURRENT}">
            <xsl:call-template name="factory"/>
            <xsl:if test="@READONLY = 'TRUE'"><xsl:attribute name="disabled">disabled</xsl:attribute><xsl:attribute name="data-readonly">TRUE</xsl:attribute></xsl:if>
            <xsl:if test="contains(name(), 'Password')"><xsl:attribute name="type">password</xsl:attribute></xsl:if>
          </input>
          <xsl:if test="@UNIT"><span class="unit"><xsl:value-of select="@UNIT"/></span></xsl:if>
        </xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>

  <!-- The factory value, only where the device gives one: Default leaves any other setting alone. -->
  <xsl:template name="factory">
    <xsl:if test="@FACTORY"><xsl:attribute name="data-factory"><xsl:value-of select="@FACTORY"/></xsl:attribute></xsl:if>
    <!-- The range the device takes, where its document gives one. -->
    <xsl:if test="@MIN"><xsl:attribute name="data-min"><xsl:value-of select="@MIN"/></xsl:attribute></xsl:if>
    <xsl:if test="@MAX"><xsl:attribute name="data-max"><xsl:value-of select="@MAX"/></xsl:attribute></xsl:if>
  </xsl:template>

  <xsl:template name="buttons">
    <div class="buttons">
      <button id="save" data-event="PAGE_SAVE">Save</button>
      <button id="default" data-event="PAGE_DEFAULT">Default</button>
    </div>
    <div id="status"></div>
  </xsl:template>
</xsl:stylesheet>
