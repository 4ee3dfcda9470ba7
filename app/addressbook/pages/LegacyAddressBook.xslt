<?xml version="1.0" encoding="utf-8"?>
<!-- The legacy phone book and e-mail book: speed dials, fax groups, local addresses, e-mail groups. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="AddressBookCommon.xslt"/>
  <xsl:output method="html" encoding="utf-8"/>
  <xsl:template match="/addresbook">
    <html>
      <xsl:call-template name="head"><xsl:with-param name="title" select="'Address Book'"/></xsl:call-template>
      <body data-screen="AddressBook" data-kind="legacy" data-view="{name(*[1])}">
        <ul id="tabs"></ul>
        <h1>Address Book</h1>
        <select id="view">
          <option value="faxspeeds">Speed dials</option>
          <option value="faxgroups">Fax groups</option>
          <option value="emaillocals">Local addresses</option>
          <option value="emailgroups">E-mail groups</option>
        </select>
        <input id="search"/><button id="find">Search</button>
        <xsl:call-template name="rows"><xsl:with-param name="section" select="*[1]"/></xsl:call-template>
        <xsl:call-template name="buttons"/>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
