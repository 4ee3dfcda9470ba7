--@@completion ProcEnd
--@@message ProcPage
--@@message Info
-- Each page file through the chosen enhancements in their order, written as a TIFF file into the
-- destination folder and reported with a "ProcPage:" line; a blank page that is to be removed is
-- only named in an "Info:" line.
algorithms = ${Algorithms}
level = ${PredBackgroundRemoval_Level}
crop = {${PredCrop_L}, ${PredCrop_T}, ${PredCrop_R}, ${PredCrop_B}}
rects = ${PredMultiCrop_Rects}
removeBlank = ${PredIsBlankPage_Remove}
mark = {text = ${PredWatermark_Text}, font = ${PredWatermark_FontName}, size = ${PredWatermark_FontSize},
        style = ${PredWatermark_FontStyle}, color = ${PredWatermark_Color}, alpha = ${PredWatermark_Alpha},
        angle = ${PredWatermark_Angle}, image = ${PredWatermark_Image}}

-- One enhancement of a page: the new page, or nil.
function enhance(name, img)
  if name == 'AutoRotate' then
    local r = AutoRotate({'IM', img}, {'LR', 0}, {'OR', 0})
    return r and r[1]
  elseif name == 'AutoDeskew' then
    local r = Deskew({'IM', img}, {'LR', 0}, {'OR', 0})
    return r and r[1]
  elseif name == 'AutoCrop' then
    return Crop(img, GetAutoCrop(img))
  elseif name == 'Crop' and crop[1] ~= nil and crop[2] ~= nil and crop[3] ~= nil and crop[4] ~= nil then
    -- A rectangle in pixels; the default 0, 0, 1, 1 stands for the whole page.
    if crop[3] > 1 or crop[4] > 1 then return Crop(img, crop) end
    return img
  elseif name == 'FringeRemoval' then
    return FringeRemoval(img)
  elseif name == 'Descreen' then
    return Descreen(img)
  elseif name == 'BackgroundRemoval' then
    if level == nil or level == 0 then return BackgroundRemoval(img, GetBkgLevel(img)) end
    return BackgroundRemoval(img, level)
  elseif name == 'AutoExposure' then
    return SetExposure(img, GetAutoExposure(img))
  elseif name == 'AutoColor' then
    return ColorCorrection(img, GetAutoColor(img))
  elseif name == 'Watermark' then
    if mark.image ~= nil and mark.image ~= 'nil' then
      local picture = FromJPEG(mark.image)
      if picture == nil then return nil end
      return Watermark({'IM', img}, {'WI', picture}, {'AL', mark.alpha})
    elseif mark.text ~= nil then
      return Watermark({'IM', img}, {'SW', mark.text}, {'SZ', mark.size}, {'NC', mark.color},
                       {'AS', mark.angle ~= 0 and 2 or 0}, {'AV', mark.angle}, {'AL', mark.alpha})
    end
  end
  return img
end

ok = true
for i, file in ipairs(${SrcFiles}) do
  img = FromTIFF(file)
  if img == nil then ok = false break end
  blank = false
  for _, name in ipairs(algorithms) do
    if name == 'IsBlankPage' then
      blank = IsBlankPage(img) and removeBlank == true
    else
      img = enhance(name, img)
      if img == nil then break end
    end
  end
  if img == nil then ok = false break end
  procPage = (procPage or 0) + 1
  if blank then
    print('Info: blank page ' .. i)
  else
    path = string.format('%s/%s_p%04d.tif', ${DestFolder}, ${FileName}, procPage)
    if not ToTIFF(img, path) then ok = false break end
    print('ProcPage: "' .. path .. '"')
  end
  img = nil
end
if ok then print('ProcEnd:OK') else print('ProcEnd:FAIL') end
