<?xml version="1.0" encoding="utf-8"?>
<!-- The fax settings page: its settings, the pass-code button when the device has a pass code, the
     device's time on request and the print buttons of its lists. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/FaxSetting">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="FaxSettings" data-group="FaxSetting" data-am="{AM/@STRING}" data-pm="{PM/@STRING}">
        <xsl:call-template name="tabs"/>
        <main>
          <xsl:for-each select="*[name() != 'XMLVersion' and name() != 'AM' and name() != 'PM' and
                                  name() != 'PassCodePopup' and
                                  not(.//PassCodePopup) and not(@BUTTONLABEL)]">
            <xsl:call-template name="setting"/>
          </xsl:for-each>
          <div class="buttons">
            <xsl:if test=".//PassCodePopup">
              <button id="passcode" data-event="LOAD_PASSWORD" data-data="On">Pass code...</button>
            </xsl:if>
            <button id="machinetime" data-event="PAGE_GET_MACHINETIME">Device time</button>
            <xsl:for-each select="*[@BUTTONLABEL]">
              <button id="print-{name()}" data-event="PRINT" data-data="{name()}"><xsl:value-of select="@BUTTONLABEL"/></button>
            </xsl:for-each>
          </div>
          <xsl:call-template name="buttons"/>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
