--@@completion ScanEnd
--@@message ScanPage
-- Pages from the scanner's first source into the destination folder, one TIFF file per page, each
-- reported with a "ScanPage:" line; the feeder is read until it is empty, the flatbed once.
JacMode = ${JacMode}
JacGroup = ${JacGroup}
JacUser = ${JacUser}
JacPass = ${JacPass}
dsm = OpenDSM()
dsm:SetAppKey(${AppKey})
list = dsm:GetSources()
if list == nil or list[1] == nil then
  print('ScanEnd:FAIL')
else
  dsm:OpenSource(list[1][1])
  psrc = ${DocSource}
  if psrc == 'Auto' then
    if dsm:IsPaperInADF() then psrc = 'ADF' else psrc = 'Flat' end
  end
  ok = dsm:SetColorMode(${ColorMode}) and dsm:SetResolution(${Resolution}) and dsm:SetPaperSource(psrc)
  dsm:SetUnit('TWUN_INCHES')
  rect = {tonumber(${RectL}), tonumber(${RectT}), tonumber(${RectR}), tonumber(${RectB})}
  if ok and rect[1] ~= nil and rect[2] ~= nil and rect[3] ~= nil and rect[4] ~= nil and rect[3] > rect[1]
     and rect[4] > rect[2] then
    dsm:SetRectangle(rect)
  end
  n = 0
  if ok and dsm:InitTransfer(0) then
    while true do
      img = dsm:GetImage()
      if img == nil then ok = false break end
      n = n + 1
      path = string.format('%s/%s_%04d.tif', ${DestFolder}, ${FileName}, n)
      if not ToTIFF(img, path) then ok = false break end
      img = nil
      print('ScanPage: "' .. path .. '"')
      if psrc == 'Flat' or not dsm:IsPaperInADF() then break end
    end
    dsm:CloseTransfer()
  else
    ok = false
  end
  dsm:CloseSource()
  dsm:CloseDSM()
  if ok then print('ScanEnd:OK') else print('ScanEnd:FAIL') end
end
