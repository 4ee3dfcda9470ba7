<?xml version="1.0" encoding="utf-8"?>
<!-- The two popups of the address book: a new individual, and a new or edited group. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="AddressBookCommon.xslt"/>
  <xsl:template match="/addind">
    <html>
      <xsl:call-template name="head"><xsl:with-param name="title" select="'Add entry'"/></xsl:call-template>
      <body data-popup="addressbook_popup_add_individual" data-type="{@type}">
        <label>Index <select id="index"><xsl:for-each select="indexes/index">
          <option value="{.}"><xsl:value-of select="."/></option></xsl:for-each></select></label>
        <label>Name <input id="name" maxlength="{name/@size}"/></label>
        <xsl:if test="number"><label>Fax <input id="number" maxlength="{number/@size}"/></label></xsl:if>
        <xsl:if test="email"><label>E-mail <input id="email" maxlength="{email/@size}"/></label></xsl:if>
        <p><button id="ok" data-action="save-individual">Save</button>
          <button id="cancel" data-action="cancel">Cancel</button></p>
        <p id="status"></p>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="/group">
    <html>
      <xsl:call-template name="head"><xsl:with-param name="title" select="'Group'"/></xsl:call-template>
      <body data-popup="addressbook_popup_add_group" data-type="{@type}"
            data-add="{not(indexes/@current)}" data-current="{indexes/@current}" data-name="{name/@current}">
        <xsl:if test="not(indexes/@current)">
          <label>Index <select id="index"><xsl:for-each select="indexes/index">
            <option value="{.}"><xsl:value-of select="."/></option></xsl:for-each></select></label>
        </xsl:if>
        <label>Name <input id="name" value="{name/@current}" maxlength="{name/@size}"/></label>
        <ul id="members">
          <xsl:for-each select="individual/ind">
            <li><label><input type="checkbox" class="member" value="{@Index}">
              <xsl:if test="@selected = '1'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
            </input><xsl:value-of select="@Name"/></label></li>
          </xsl:for-each>
        </ul>
        <p><button id="ok" data-action="save-group">Save</button>
          <button id="cancel" data-action="cancel">Cancel</button></p>
        <p id="status"></p>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
