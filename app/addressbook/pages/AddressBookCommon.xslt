<?xml version="1.0" encoding="utf-8"?>
<!-- The parts every address-book page shares: the head with the style and script, the list table. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template name="head">
    <xsl:param name="title"/>
    <head>
      <meta charset="utf-8"/>
      <title><xsl:value-of select="$title"/></title>
      <link rel="stylesheet" href="settings.css"/>
      <link rel="stylesheet" href="addressbook.css"/>
      <!-- The settings screen's tabs, when the book is shown inside it. -->
      <script src="settings.js"></script>
      <script src="addressbook.js"></script>
    </head>
  </xsl:template>
  <!-- One row per entry of the section, with a check box carrying its index and its edit buttons,
       in the order of the attribute `sortby` names (the index by number, the others as text). -->
  <xsl:template name="rows">
    <xsl:param name="section"/>
    <xsl:param name="sortby" select="''"/>
    <table id="entries">
      <xsl:for-each select="$section/*[not(self::nonode)]">
        <xsl:sort select="@*[name() = $sortby]" data-type="{substring('numbertext', 1 + 6 * number($sortby != 'Index'), 6)}"/>
        <tr class="entry" data-index="{@Index}" data-group="{boolean(@Count)}">
          <td><input type="checkbox" class="pick" value="{@Index}"/></td>
          <td class="index"><xsl:value-of select="@Index"/></td>
          <td class="name"><xsl:value-of select="@Name"/></td>
          <td class="number"><xsl:value-of select="@Number"/><xsl:value-of select="@Count"/></td>
          <td class="email"><xsl:value-of select="@Email"/></td>
          <td><button class="edit">Edit</button>
            <xsl:if test="@Count"><button class="members">Members...</button></xsl:if></td>
        </tr>
      </xsl:for-each>
      <xsl:for-each select="$section/nonode">
        <tr class="empty"><td colspan="5"><xsl:value-of select="@msg"/></td></tr>
      </xsl:for-each>
    </table>
  </xsl:template>
  <xsl:template name="buttons">
    <p class="buttons">
      <button id="load" data-event="ON_LOAD_ADDRESSBOOK">Load</button>
      <button id="add" data-event="ON_ADD_ENTRIES">Add</button>
      <button id="delete" data-action="delete">Delete</button>
      <button id="save" data-event="ADDRESSBOOK_SAVE">Save</button>
      <button id="reload" data-event="ON_RELOAD">Reload</button>
      <button id="import" data-event="ON_IMPORT_EXPORT" data-data="Import">Import</button>
      <button id="export" data-event="ON_IMPORT_EXPORT" data-data="Export">Export</button>
    </p>
    <p id="status"></p>
  </xsl:template>
</xsl:stylesheet>
