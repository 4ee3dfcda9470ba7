<?xml version="1.0" encoding="utf-8"?>
<!-- A popup of the address book (the forms are shared by both kinds of book). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="AddressBookPopups.xslt"/>
  <xsl:output method="html" encoding="utf-8"/>
</xsl:stylesheet>
