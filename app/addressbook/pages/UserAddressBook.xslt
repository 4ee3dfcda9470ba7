<?xml version="1.0" encoding="utf-8"?>
<!-- The user-based address book: its individuals or one of its group lists. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="AddressBookCommon.xslt"/>
  <xsl:output method="html" encoding="utf-8"/>
  <xsl:template match="/addresbook">
    <html>
      <xsl:call-template name="head"><xsl:with-param name="title" select="@label"/></xsl:call-template>
      <body data-screen="AddressBook" data-kind="userbased" data-view="{name(*[1])}" data-save="{@SaveButton}">
        <ul id="tabs"></ul>
        <h1><xsl:value-of select="@label"/></h1>
        <select id="view">
          <option value="userindividual">Individuals</option>
          <xsl:choose>
            <xsl:when test="@group = 'true'"><option value="usergroups">Groups</option></xsl:when>
            <xsl:otherwise>
              <option value="userfaxgroups">Fax groups</option>
              <xsl:if test="@emailbook = 'true'"><option value="useremailgroups">E-mail groups</option></xsl:if>
            </xsl:otherwise>
          </xsl:choose>
        </select>
        <select id="searchby"><option value="name">Name</option><option value="number">Fax</option>
          <option value="email">E-mail</option></select>
        <input id="search" value="{@SearchString}"/><button id="find">Search</button>
        <label>Sort by <select id="sort" data-current="{@SortBy}">
          <option value="Index">Index</option><option value="Name">Name</option>
          <option value="Number">Fax</option><option value="Email">E-mail</option></select></label>
        <xsl:call-template name="rows">
          <xsl:with-param name="section" select="*[1]"/>
          <xsl:with-param name="sortby" select="string(@SortBy)"/>
        </xsl:call-template>
        <xsl:call-template name="buttons"/>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
