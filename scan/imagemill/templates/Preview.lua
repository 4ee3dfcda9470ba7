--@@completion PreviewEnd
--@@progress Acquire
-- One low-resolution picture of the whole scan area, written as "prev_100.jpg" into the preview
-- folder and announced with "Acquire:%100".
JacMode = ${JacMode}
JacGroup = ${JacGroup}
JacUser = ${JacUser}
JacPass = ${JacPass}
folder = ${PreviewFolder}
dsm = OpenDSM()
dsm:SetAppKey(${AppKey})
list = dsm:GetSources()
if list == nil or list[1] == nil or folder == nil or folder == 'nil' then
  print('PreviewEnd:FAIL')
else
  dsm:OpenSource(list[1][1])
  psrc = ${DocSource}
  if psrc == 'Auto' then
    if dsm:IsPaperInADF() then psrc = 'ADF' else psrc = 'Flat' end
  end
  ok = dsm:SetColorMode('TWPT_RGB') and dsm:SetResolution('75') and dsm:SetPaperSource(psrc)
  img = nil
  if ok and dsm:InitTransfer(0) then
    img = dsm:GetImage()
    dsm:CloseTransfer()
  end
  dsm:CloseSource()
  dsm:CloseDSM()
  if img ~= nil and ToJPEG(img, folder .. '/prev_100.jpg', 'Normal') then
    print('Acquire:%100')
    print('PreviewEnd:OK')
  else
    print('PreviewEnd:FAIL')
  end
end
