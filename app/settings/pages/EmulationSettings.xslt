<?xml version="1.0" encoding="utf-8"?>
<!-- The emulation settings page: the emulation in use, the PCL settings and the list prints. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="SettingsCommon.xslt"/>
  <xsl:template match="/PrinterSetup">
    <html>
      <xsl:call-template name="head"/>
      <body data-page="EmulationSettings" data-group="Emulation">
        <xsl:call-template name="tabs"/>
        <main>
          <fieldset data-subgroup="EmulationSetting">
            <xsl:for-each select="Emulation/EmulationSetting/*"><xsl:call-template name="setting"/></xsl:for-each>
          </fieldset>
          <xsl:if test="Emulation/PCL/PCL_Typeface/*">
            <fieldset id="typefaces">
              <legend>PCL typeface</legend>
              <div class="setting">
                <label for="pcltypeface">Typeface</label>
                <select id="pcltypeface">
                  <xsl:for-each select="Emulation/PCL/PCL_Typeface/*">
                    <option value="{name()}"><xsl:value-of select="name()"/></option>
                  </xsl:for-each>
                </select>
              </div>
              <table id="typefaceinfo">
                <tr><th>Pitch</th><td id="tf-pitch"></td></tr>
                <tr><th>Point size</th><td id="tf-pointsize"></td></tr>
                <tr><th>Courier</th><td id="tf-courier"></td></tr>
                <tr><th>Symbol sets</th><td id="tf-symbolsets"></td></tr>
              </table>
            </fieldset>
          </xsl:if>
          <div class="buttons">
            <button data-event="PCLFONTLIST_PRINT" data-data="PCLFONTLIST_PRINT">Print PCL font list</button>
            <button data-event="PSFONTLIST_PRINT" data-data="PSFONTLIST_PRINT">Print PostScript font list</button>
            <button data-event="KSC5843_PRINT" data-data="KSC5843_PRINT">Print KSC5843 font list</button>
            <button data-event="KSC5895_PRINT" data-data="KSC5895_PRINT">Print KSC5895 font list</button>
            <button data-event="KSSM_PRINT" data-data="KSSM_FONTLIST">Print KSSM font list</button>
            <button data-event="EPSON_PRINT" data-data="EPSON_PRINT">Print EPSON font list</button>
          </div>
          <div class="buttons">
            <button id="pclmgmt" data-event="PCLFONTMANAGEMENT_CLICK">PCL fonts and macros</button>
            <button id="psmgmt" data-event="PSFONTMANAGEMENT_CLICK">PostScript fonts and forms</button>
            <button id="memory" data-action="memory">Memory details</button>
            <button id="erase" data-action="erase">Erase storage</button>
          </div>
          <script src="emulation.js"></script>
          <xsl:call-template name="buttons"/>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
