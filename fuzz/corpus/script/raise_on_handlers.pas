procedure Fail(const m: string); begin raise EConvertError.Create(m) end;
var depth: Integer;
begin
  try
    Fail('deep');
  except
    on E: EConvertError do begin
      try Fail('inner') except on E: Exception do WriteLn('inner ', E.Message, ' ', E.ClassName) end;
      WriteLn('outer ', E.Message, ' ', E.ClassName);
    end;
  end;
  depth := 0;
  try
    try
      raise EDivByZero.Create('custom');
    finally
      depth := 1;
    end;
  except
    on E: EIntError do WriteLn('int error ', E.Message, ' ', depth);
  end;
end.
