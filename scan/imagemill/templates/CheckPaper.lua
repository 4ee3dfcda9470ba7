--@@completion CheckPaper
-- Whether paper lies in the scanner's feeder: "Paper LOADED" or "Paper EMPTY".
dsm = OpenDSM()
dsm:SetAppKey(${AppKey})
list = dsm:GetSources()
if list == nil or list[1] == nil then
  print('CheckPaper:FAIL')
else
  src = dsm:OpenSource(list[1][1])
  if dsm:IsPaperInADF() then print('Paper LOADED') else print('Paper EMPTY') end
  dsm:CloseSource()
  dsm:CloseDSM()
  print('CheckPaper:OK')
end
